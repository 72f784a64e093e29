#ifndef TARVANE_TESTS_UI_ZONE_ZONEVIEWERRIG_H
#define TARVANE_TESTS_UI_ZONE_ZONEVIEWERRIG_H

#include "core/log/Log.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class CharacterActor;
class ZoneScene;
class ZoneViewerWindow;
class Zone;

// A zone viewer window of 800 × 600 on screen with a GL context, over a game whose asset
// directory holds the test zones and whose log the scene shows.
class ZoneViewerRig : public ::testing::Test
{
protected:
    static constexpr int WIDTH = 800;
    static constexpr int HEIGHT = 600;

    void SetUp() override;
    void TearDown() override;

    ZoneScene *scene() const;
    Zone *zone() const;
    CharacterActor *player() const;
    // Loads the first (0) or second (1) test zone; true once the player is in it.
    bool loadZone(int which);
    // Lets the event loop run until no zone load is in progress; false when one still is.
    bool waitForLoad();
    // Paints frames until one is drawn without the loading notice.
    bool waitForDrawnFrame();
    // The frame of a new paint.
    QImage frame();
    bool hasLoadingNotice() const;

    QTemporaryDir m_assets;
    Log m_log;
    Game m_game{&m_log, nullptr, new MemoryCredentialStore()};
    std::unique_ptr<ZoneViewerWindow> m_window;
};

#endif
