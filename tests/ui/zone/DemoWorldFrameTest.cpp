#include "ModalAnswer.h"
#include "UiTestSupport.h"
#include "core/model/ZoneList.h"
#include "game/actors/CharacterActor.h"
#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/model/CharacterModel.h"
#include "game/pack/GamePacks.h"
#include "game/zone/Zone.h"
#include "tests/support/WaitUntil.h"
#include "tools/demo-world/DemoWorld.h"
#include "ui/scene/SceneViewport.h"
#include "ui/zone/GotoZoneDialog.h"
#include "ui/zone/ZoneScene.h"
#include "ui/zone/ZoneViewerWindow.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

bool isFrameDrawn(const ZoneScene *scene)
{
    for (const TextElement &element : scene->textElements()) {
        if (element.text == "LOADING, PLEASE WAIT...")
            return false;
    }
    return true;
}

int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); y++) {
        for (int x = 0; x < a.width(); x++) {
            if (a.pixel(x, y) != b.pixel(x, y))
                count++;
        }
    }
    return count;
}

// The demo world entered through File › Go to..., as a user of the zone viewer does. Set
// TARVANE_ZONE_SCREENSHOT to a file name to keep the frame.
TEST(DemoWorldFrameTest, EnteringTheValleyDrawsTerrainObjectsAndCharacters)
{
    QTemporaryDir assets;
    ASSERT_TRUE(assets.isValid());
    DemoWorld world(assets.path());
    ASSERT_TRUE(world.write()) << world.error().toStdString();

    Game game(nullptr, nullptr, new MemoryCredentialStore());
    game.setAssetPath(assets.path());
    auto window = std::make_unique<ZoneViewerWindow>(&game);
    window->resize(1280, 720);
    const QString why = showWithGL(window.get(), window->viewport());
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();

    const QDir dir(assets.path());
    ASSERT_TRUE(game.loadSky(dir.path()));
    GamePacks *packs = game.packs();
    EXPECT_TRUE(packs->loadBuiltinOjects(dir.path()));
    ASSERT_NE(packs->loadCharacters(dir.absoluteFilePath("global_chr.s3d"), QString(), true),
              nullptr);
    EXPECT_NE(packs->loadObjects(dir.absoluteFilePath("gequip.s3d"), QString()), nullptr);

    unsigned short valley = 0;
    for (const ZoneInfo &info : game.zones()->items()) {
        if (info.shortName == DemoWorld::VALLEY)
            valley = info.zoneID;
    }
    ASSERT_NE(valley, 0) << "the zone list does not offer the valley";
    ModalAnswer<GotoZoneDialog> answer([valley](GotoZoneDialog *d) {
        d->setDestZoneID(valley);
        d->accept();
    });
    window->gotoZone();
    ASSERT_EQ(answer.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.zone()->isLoading(); }, 30000));
    ASSERT_TRUE(game.zone()->isLoaded());
    ASSERT_TRUE(game.zone()->player()->isInZone());

    ZoneScene *scene = window->scene();
    SceneViewport *viewport = window->viewport();
    // The view painted all through the load: a repaint now may only be scheduled.
    ASSERT_TRUE(waitUntil([&] { return paintFrame(viewport) && isFrameDrawn(scene); }));
    // From behind and a little above the player, so that the player is in view too.
    game.zone()->camera()->setCameraDistance(15.0f);
    game.zone()->camera()->setLookPitch(-15.0f);
    // The player's model uploads over a few frames (its textures decode on the thread
    // pool), and the player lands on the ground.
    CharacterActor *player = game.zone()->player();
    ASSERT_NE(player->model(), nullptr);
    int frames = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            viewport->renderNow();
            return ++frames >= 30 && player->model()->state() == Uploaded;
        },
        60000))
        << "the player's model never finished uploading";
    const QImage full = paintAndGrab(viewport);
    const QByteArray keep = qgetenv("TARVANE_ZONE_SCREENSHOT");
    if (!keep.isEmpty())
        full.save(QString::fromLocal8Bit(keep));
    EXPECT_GT(coarseColourCount(full), 20);
    EXPECT_FALSE(scene->tags().isEmpty());

    // The player stands in the middle of the view: hiding characters changes those pixels.
    game.setFlag(ShowCharacters, false);
    const QImage noCharacters = paintAndGrab(viewport);
    EXPECT_GT(differingPixels(full, noCharacters), 2000);
    game.setFlag(ShowCharacters, true);

    game.setFlag(ShowTerrain, false);
    const QImage noTerrain = paintAndGrab(viewport);
    EXPECT_GT(differingPixels(full, noTerrain), full.width() * full.height() / 10);
}

} // namespace
