#ifndef TARVANE_TESTS_SUPPORT_ZONEVIEWERRIG_H
#define TARVANE_TESTS_SUPPORT_ZONEVIEWERRIG_H

#include "tests/support/FrameTiming.h"

#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class Game;
class SceneViewport;
class Zone;
class ZoneViewerWindow;

// The zone viewer window as its program sets it up over an asset directory: the sky and the
// shared packs loaded, the window shown with its viewport at an exact size, the settings kept
// in a private location. Counts the paints the viewport receives.
class ZoneViewerRig
{
public:
    // The settings location is private from here on, so that a caller can write settings
    // before setUp() opens the window that reads them.
    explicit ZoneViewerRig(qint64 paintTimeoutMs);
    ~ZoneViewerRig();
    ZoneViewerRig(const ZoneViewerRig &) = delete;
    ZoneViewerRig &operator=(const ZoneViewerRig &) = delete;

    bool setUp(const QString &assetPath, const QSize &viewportSize, QString &error);

    // The menu bar takes its share of the window; the viewport gets exactly the size.
    bool setViewportSize(const QSize &size, QString &error);

    // The zone's number in the zone list, 0 when the list does not offer it.
    unsigned short zoneID(const QString &shortName) const;

    // Chooses the zone in File › Go to...; chosen() runs as the dialog is accepted. True once
    // the zone is loaded with the player in it.
    bool gotoZone(unsigned short zoneID, const std::function<void()> &chosen, QString &error);
    // Only the choice: true once the dialog was answered, the zone loading in the background.
    bool chooseZone(unsigned short zoneID, const std::function<void()> &chosen, QString &error);
    // Lets the event loop run until no load is in progress; true when the zone is then loaded
    // with the player in it.
    bool waitForLoad(unsigned short zoneID, QString &error);
    // File › Clear, when a zone is loaded.
    void clearZone();

    // Lets the event loop run until the viewport has painted one more frame: blocking on
    // events, or polling them in slices of sliceMs.
    bool waitForPaint();
    bool pollForPaint(int sliceMs);

    // Terrain, objects, sky and every visible character are on the GPU.
    bool isUploaded() const;

    Game *game() const { return m_game.get(); }
    ZoneViewerWindow *window() const { return m_window.get(); }
    SceneViewport *viewport() const;
    Zone *zone() const;
    int paints() const { return m_paints.count(); }

    static bool fail(QString &error, const QString &why);

private:
    bool waitForPaint(const std::function<void()> &turn);
    bool hasViewportSize(const QSize &size) const;

    const qint64 m_paintTimeoutMs;
    QTemporaryDir m_settings;
    std::unique_ptr<Game> m_game;
    std::unique_ptr<ZoneViewerWindow> m_window;
    PaintCounter m_paints;
};

#endif
