#ifndef TARVANE_UI_CHARACTER_CHARACTERVIEWERSTART_H
#define TARVANE_UI_CHARACTER_CHARACTERVIEWERSTART_H

#include "ui/character/CharacterViewerOptions.h"

#include <QObject>

class CharacterViewerWindow;
class ViewportScreenshot;

// Carries the character viewer's command line out: opens the archive once the view has its
// GL context, shows the chosen (or first) model with its skin and animation, and takes the
// screenshot.
class CharacterViewerStart : public QObject
{
    Q_OBJECT

public:
    CharacterViewerStart(CharacterViewerWindow *window, const CharacterViewerOptions &options,
                         QObject *parent = nullptr);

    void start();
    // Empty once the model is shown and uploaded; else what is missing.
    QString pendingContent() const;

signals:
    // The program is done, with this exit code and message: after a screenshot, or when the
    // archive lacks what the command line asks for.
    void finished(int exitCode, const QString &message);

private slots:
    void openArchive();

private:
    // A value of the command line the archive cannot serve ends the program.
    void refuse(const QString &problem);

    CharacterViewerWindow *m_window;
    CharacterViewerOptions m_options;
    ViewportScreenshot *m_screenshot = nullptr;
    bool m_opened = false;
};

#endif
