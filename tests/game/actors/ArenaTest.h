#ifndef TARVANE_TESTS_GAME_ACTORS_ARENATEST_H
#define TARVANE_TESTS_GAME_ACTORS_ARENATEST_H

#include "CharacterArena.h"
#include "tests/support/TestPackHost.h"

#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/zone/Zone.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// A host with the arena zone loaded and the movement loop driven frame by frame, in frames
// of exactly one movement step each unless told otherwise.
class ArenaTest : public testing::Test
{
protected:
    static constexpr double STEP = 1.0 / ZoneHost::MOVEMENT_TICKS_PER_SEC;

    void SetUp() override
    {
        ASSERT_TRUE(CharacterArena::write(assets.path()));
        zone = host.zone();
        actors = zone->actors();
        player = actors->player();
        ASSERT_TRUE(zone->load(assets.path(), QString(CharacterArena::ZONE)));
    }

    // The player, in the zone, at rest at the position.
    void enterPlayer(const vec3 &position, float heading = 0.0f, unsigned primary = 0)
    {
        SpawnInfo info = CharacterArena::spawn(1, 0, position);
        info.equipment[Primary] = primary;
        actors->spawnPlayer(info);
        player->move(position, heading);
        player->setHeading(heading);
        zone->camera()->setPlayer(player);
        zone->playerEntry();
        // Half a step ahead, so that every later frame of one step runs exactly one step.
        now += STEP / 2;
        actors->update(GameUpdate{now, STEP / 2});
    }

    void run(int frames, double dt = STEP)
    {
        for (int i = 0; i < frames; i++) {
            now += dt;
            actors->update(GameUpdate{now, dt});
        }
    }

    QTemporaryDir assets;
    TestPackHost host;
    Zone *zone = nullptr;
    ZoneActors *actors = nullptr;
    CharacterActor *player = nullptr;
    double now = 0.0;
};

#endif
