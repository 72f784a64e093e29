#include "IsolatedSettings.h"

#include "core/catalogue/SpawnInfo.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneTerrain.h"
#include "tests/support/ZoneRenderRig.h"
#include "tools/stress-world/StressWorld.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const int WIDTH = 480;
const int HEIGHT = 270;

// A stress zone of 6,400 regions, whose meshes fill more than one terrain buffer, with a
// little of everything else.
StressWorld::Size twoBufferSize()
{
    StressWorld::Size size;
    size.cellsX = 80;
    size.cellsY = 80;
    size.objects = 400;
    size.models = 20;
    size.lights = 10;
    size.sounds = 2;
    size.groundTextures = 8;
    size.groundMaterials = 12;
    size.objectTextures = 14;
    size.characters = 1;
    size.animations = 2;
    return size;
}

class StressWorldRenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        if (!rig.createContext(error))
            GTEST_SKIP() << "OpenGL tests skipped: " << error.toStdString();
        StressWorld world(assets.path(), twoBufferSize());
        ASSERT_TRUE(world.write()) << world.error().toStdString();
        ASSERT_TRUE(rig.loadGame(assets.path(), error)) << error.toStdString();
        game = rig.game();
    }

    void TearDown() override { rig.reset(); }

    // Frames as the zone scene draws them until everything is uploaded; the last one.
    QImage drawFrames() { return rig.drawFrames(10, 30000); }

    IsolatedSettings settings;
    QTemporaryDir assets;
    ZoneRenderRig rig{WIDTH, HEIGHT};
    Game *game = nullptr;
};

// Standing near the last rows of regions, which lie in the last terrain buffer, the ground
// covers most of the lower half of the frame.
TEST_F(StressWorldRenderTest, RegionsOfEveryBufferDraw)
{
    Zone *zone = game->zone();
    ASSERT_TRUE(zone->load(assets.path(), StressWorld::zoneName()));
    ASSERT_EQ(zone->terrain()->regionCount(), 6400u);
    SpawnInfo info;
    info.name = "Player";
    info.state.position = vec3(0.0f, 880.0f, 60.0f);
    info.race = 1;
    zone->actors()->spawnPlayer(info);
    zone->playerEntry();
    zone->player()->setHeading(270.0f);
    zone->camera()->setLookPitch(-20.0f);
    const QImage frame = drawFrames();
    ASSERT_FALSE(frame.isNull());
    const QByteArray keep = qgetenv("TARVANE_STRESS_WORLD_PNG");
    if (!keep.isEmpty())
        frame.save(QString::fromLocal8Bit(keep));
    EXPECT_GT(zone->terrain()->visibleRegions().size(), 0);

    game->setFlag(ShowTerrain, false);
    const QImage withoutTerrain = drawFrames();
    int differing = 0, total = 0;
    for (int y = HEIGHT / 2; y < HEIGHT; y += 2) {
        for (int x = 0; x < WIDTH; x += 2) {
            differing += frame.pixel(x, y) != withoutTerrain.pixel(x, y) ? 1 : 0;
            total++;
        }
    }
    EXPECT_GT(differing, total / 2);
}

} // namespace
