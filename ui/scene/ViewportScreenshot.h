#ifndef TARVANE_UI_SCENE_VIEWPORTSCREENSHOT_H
#define TARVANE_UI_SCENE_VIEWPORTSCREENSHOT_H

#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class SceneViewport;

// Waits until the scene reports that everything in view is on the GPU, then writes that frame
// of the viewport as a PNG file. Gives up after a time bound, naming what was still missing.
class ViewportScreenshot : public QObject
{
    Q_OBJECT

public:
    static constexpr int DEFAULT_TIMEOUT_MS = 120000;
    // Frames in a row that must be complete before one is kept, so that what became ready
    // in one frame has also been drawn.
    static constexpr int STABLE_FRAMES = 3;

    // pending returns what is not ready yet, or an empty text once the frame is complete.
    ViewportScreenshot(SceneViewport *viewport, const QString &file,
                       std::function<QString()> pending, int timeoutMs = DEFAULT_TIMEOUT_MS,
                       QObject *parent = nullptr);

    // Why the file cannot be written, found before anything is loaded; empty when it can.
    static QString writeProblem(const QString &file);

    void start();
    // Ends the wait at once, for a failure found elsewhere (a zone that does not load).
    void fail(const QString &problem);

signals:
    // exitCode 0 once the file is written; otherwise message is the one line for the user.
    void finished(int exitCode, const QString &message);

private slots:
    void poll();

private:
    void finish(int exitCode, const QString &message);

    SceneViewport *m_viewport;
    QString m_file;
    std::function<QString()> m_pending;
    int m_timeoutMs;
    int m_elapsedMs = 0;
    int m_stableFrames = 0;
    QString m_lastPending;
    QTimer *m_timer;
    bool m_done = false;
};

#endif
