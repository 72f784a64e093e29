#include "IsolatedSettings.h"

#include "core/catalogue/SpawnInfo.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/pack/GamePacks.h"
#include "game/zone/Zone.h"
#include "tests/support/ZoneRenderRig.h"
#include "tools/demo-world/DemoWorld.h"

#include <QDir>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const int WIDTH = 640;
const int HEIGHT = 360;
// Looking from the village green towards the huts and the hills beyond.
const float VIEW_HEADING = 135.0f;

// Enters each demo zone as the zone viewer does and draws frames from its safe point. Set
// TARVANE_DEMO_WORLD_PNG to a path to keep the valley's frame there.
class DemoWorldRenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        if (!rig.createContext(error))
            GTEST_SKIP() << "OpenGL tests skipped: " << error.toStdString();
        DemoWorld world(assets.path());
        ASSERT_TRUE(world.write()) << world.error().toStdString();
        ASSERT_TRUE(rig.loadGame(assets.path(), error)) << error.toStdString();
        game = rig.game();
        ASSERT_NE(game->packs()->loadObjects(QDir(assets.path()).filePath("gequip.s3d")), nullptr);
    }

    void TearDown() override { rig.reset(); }

    void enter(const char *zoneName)
    {
        Zone *zone = game->zone();
        ASSERT_TRUE(zone->load(assets.path(), QString(zoneName)));
        SpawnInfo info;
        info.name = "Player";
        info.state.position = zone->info().safePosition;
        info.race = 1;
        info.walkSpeed = 0.35f;
        info.runSpeed = 0.7f;
        info.equipment[Primary] = 1;
        zone->actors()->spawnPlayer(info);
        zone->playerEntry();
    }

    // Two villagers in front of the player: one facing it, one walking across.
    void addVillagers(float heading)
    {
        // The village green around the safe point is flat at height 1.
        const vec2 safe(game->zone()->info().safePosition.x, game->zone()->info().safePosition.y);
        const vec3 at(safe.x, safe.y, 1.0f);
        const float a = heading * 3.14159265f / 180.0f;
        const vec3 forward(std::cos(a), std::sin(a), 0.0f), side(-std::sin(a), std::cos(a), 0.0f);
        const struct
        {
            unsigned id;
            unsigned race, gender;
            vec3 offset;
            float heading;
            qint16 animation;
        } villagers[] = {{2, 4, 1, forward * 16.0f - side * 5.0f, heading + 180.0f, 0},
                         {3, 1, 0, forward * 22.0f + side * 6.0f, heading + 90.0f, 30}};
        for (const auto &v : villagers) {
            SpawnInfo info;
            info.name = "Villager";
            info.size = 6.0f;
            info.spawnID = v.id;
            info.spawnType = 1;
            info.race = v.race;
            info.gender = v.gender;
            info.state.position = at + v.offset + vec3(0, 0, 3);
            info.state.heading = v.heading;
            info.state.animation = v.animation;
            info.equipment[Chest] = v.id == 3 ? 1 : 0;
            game->zone()->actors()->createActor(info);
        }
    }

    // Frames as the zone scene draws them, until everything is uploaded and the player has
    // settled on the ground; returns the last one.
    QImage drawFrames(float heading, float pitch, float distance)
    {
        Zone *zone = game->zone();
        zone->player()->setHeading(heading);
        zone->camera()->setLookPitch(pitch);
        zone->camera()->setCameraDistance(distance);
        return rig.drawFrames(30, 20000);
    }

    static int distinctColours(const QImage &image)
    {
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3) {
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y) & 0xF0F0F0);
        }
        return colours.size();
    }

    IsolatedSettings settings;
    QTemporaryDir assets;
    ZoneRenderRig rig{WIDTH, HEIGHT};
    Game *game = nullptr;
};

TEST_F(DemoWorldRenderTest, TheValleyDrawsAVariedScene)
{
    enter(DemoWorld::VALLEY);
    addVillagers(VIEW_HEADING);
    const QImage frame = drawFrames(VIEW_HEADING, -8.0f, 14.0f);
    ASSERT_FALSE(frame.isNull());
    const QByteArray keep = qgetenv("TARVANE_DEMO_WORLD_PNG");
    if (!keep.isEmpty())
        frame.save(QString::fromLocal8Bit(keep));
    EXPECT_GT(distinctColours(frame), 64);
    // The player and both villagers.
    EXPECT_EQ(game->zone()->actors()->visibleActors().size(), 3);

    game->setFlag(ShowTerrain, false);
    const QImage withoutTerrain = drawFrames(VIEW_HEADING, -8.0f, 14.0f);
    EXPECT_NE(withoutTerrain, frame);
}

TEST_F(DemoWorldRenderTest, TheCaveDraws)
{
    enter(DemoWorld::CAVE);
    const QImage frame = drawFrames(180.0f, -6.0f, 10.0f);
    ASSERT_FALSE(frame.isNull());
    const QByteArray keep = qgetenv("TARVANE_DEMO_CAVE_PNG");
    if (!keep.isEmpty())
        frame.save(QString::fromLocal8Bit(keep));
    EXPECT_GT(distinctColours(frame), 24);
}

} // namespace
