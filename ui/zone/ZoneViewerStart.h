#ifndef TARVANE_UI_ZONE_ZONEVIEWERSTART_H
#define TARVANE_UI_ZONE_ZONEVIEWERSTART_H

#include "ui/zone/ZoneViewerOptions.h"

#include <QObject>

class ViewportScreenshot;
class ZoneViewerWindow;

// Carries the zone viewer's command line out: the asset directory of this run, the shared
// packs, the window size, the zone entered at start and the screenshot.
class ZoneViewerStart : public QObject
{
    Q_OBJECT

public:
    ZoneViewerStart(ZoneViewerWindow *window, const ZoneViewerOptions &options,
                    QObject *parent = nullptr);

    // Loads the shared packs (asking for an asset directory when none is known) and shows
    // the window; the zone is entered once the view has its GL context.
    void start();
    ViewportScreenshot *screenshot() const { return m_screenshot; }

signals:
    // Only with --screenshot: the program is done, with this exit code and message.
    void finished(int exitCode, const QString &message);

private slots:
    void enterZone();
    void placePlayer();
    void reportLoadFailure(const QString &name);

private:
    void loadSharedAssets();

    ZoneViewerWindow *m_window;
    ZoneViewerOptions m_options;
    ViewportScreenshot *m_screenshot = nullptr;
    bool m_placed = false;
    // Only a failure of the zone entered at start is reported here.
    bool m_entering = false;
};

#endif
