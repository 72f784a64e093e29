/*
 * Checks how characters move through the arena: falling, landing, walking into a wall, turning and
 * jumping. Each test places the player, sets flags or movement input, steps the loop and reads the
 * position, fall velocity or animation that results. Sixty frames make one second, so distances
 * follow from speed times frames / 60. Gravity is switched separately for the player and for other
 * spawns.
 */
#include "ArenaTest.h"

#include "core/catalogue/CharacterInfo.h"
#include "game/zone/ZoneTerrain.h"

#include <algorithm>

namespace {

using CharacterArena::CAPSULE_HEIGHT;
using CharacterArena::CAPSULE_RADIUS;

// The capsule is centred on the position, so a character stands half its height up.
const float REST = CAPSULE_HEIGHT * 0.5f;

class CharacterMovementTest : public ArenaTest
{};

// The start at z = 6 is nearly 4 units above the resting height of 2.019, so there is a real fall
// to observe.
TEST_F(CharacterMovementTest, DroppedCharacterFallsLandsAndStays)
{
    enterPlayer(vec3(5, 10, 6));
    run(1);
    EXPECT_TRUE(near(player->capsuleHeight(), CAPSULE_HEIGHT));
    EXPECT_TRUE(near(player->capsuleRadius(), CAPSULE_RADIUS));

    float lowest = player->currentState().position.z;
    float previous = lowest;
    bool fell = false;
    for (int i = 0; i < 120; i++) {
        run(1);
        const float z = player->currentState().position.z;
        // The margin keeps rounding noise from counting as a fall.
        fell = fell || z < previous - 1e-4f;
        lowest = std::min(lowest, z);
        previous = z;
    }
    EXPECT_TRUE(fell);
    EXPECT_TRUE(near(player->currentState().position.z, REST));
    // Looks at the lowest point of the whole fall, so sinking into the floor and coming back up
    // would fail even if the last frame is right.
    EXPECT_GT(lowest, REST - 0.05f);

    // Standing, every step's fall is undone and the fall velocity starts again from 0.
    run(60);
    EXPECT_TRUE(near(player->currentState().position.z, REST));
    EXPECT_TRUE(near(player->fallVelocity().z, 0.0f));
    EXPECT_TRUE(near(player->location().x, 5.0f));
    EXPECT_TRUE(near(player->location().y, 10.0f));
    EXPECT_EQ(player->currentRegion(), zone->terrain()->regionActor(1));
}

TEST_F(CharacterMovementTest, WithoutPlayerGravityThePlayerNeverFalls)
{
    host.setFlag(PlayerGravity, false);
    enterPlayer(vec3(5, 10, 6));
    run(120);
    EXPECT_TRUE(near(player->currentState().position.z, 6.0f));
}

TEST_F(CharacterMovementTest, OtherSpawnsFallOnlyWithSpawnGravity)
{
    enterPlayer(vec3(5, 10, REST));
    CharacterActor *floating = actors->createActor(CharacterArena::spawn(2, 1, vec3(3, 3, 6)));
    floating->move(vec3(3, 3, 6), 0);
    run(60);
    EXPECT_TRUE(near(floating->currentState().position.z, 6.0f));

    // The flag has to take effect on a spawn that is already floating.
    host.setFlag(SpawnGravity, true);
    run(120);
    EXPECT_TRUE(near(floating->currentState().position.z, REST));
}

TEST_F(CharacterMovementTest, WalkingIntoAWallStopsAtTheWall)
{
    enterPlayer(vec3(15, 10, REST));
    run(2);
    player->setWalking(true);
    player->setMovementStraight(1);
    // Walking covers 19 units a second: far enough to cross the wall if nothing stopped it.
    run(90);
    const vec3 &position = player->currentState().position;
    // The capsule's side stops at the wall, not its centre: 20 - 0.673 = 19.327. Unhindered, 90
    // frames would have covered 28.5 units from x = 15.
    EXPECT_TRUE(near(position.x, CharacterArena::WALL_X - CAPSULE_RADIUS, 0.05f));
    EXPECT_TRUE(near(position.y, 10.0f));
    EXPECT_TRUE(near(position.z, REST));
    // The input is still held, so the walking animation goes on although the player no longer
    // advances.
    EXPECT_EQ(CharacterInfo::findAnimationName(player->currentAnimation()), QString("L01"));

    // Turned away from the wall, the player walks off again.
    player->setHeading(180.0f);
    // Ten frames of walking cover about 3.2 units, well over the 1 unit asked for.
    run(10);
    EXPECT_LT(player->currentState().position.x, CharacterArena::WALL_X - CAPSULE_RADIUS - 1.0f);
}

TEST_F(CharacterMovementTest, HeadingTurnsTheMovement)
{
    // The run ends at y = 24, beyond the floor's edge at 20, so with gravity on the height would
    // not stay at 8.
    host.setFlag(PlayerGravity, false);
    enterPlayer(vec3(5, 5, 8), 90.0f);
    player->setMovementStraight(1);
    run(30);
    // Running at 38 units a second for half a second, along +y.
    EXPECT_TRUE(vecNear(player->currentState().position, vec3(5, 5 + 19, 8), 0.01f));
    player->setMovementStraight(0);
    player->setMovementSideways(1);
    run(10);
    // At heading 90 a positive sideways input leads towards -x; getting below 0 from x = 5 takes
    // more than 5 units.
    EXPECT_LT(player->currentState().position.x, 0.0f);
}

TEST_F(CharacterMovementTest, JumpRisesAndLands)
{
    enterPlayer(vec3(5, 10, REST));
    run(10);
    ASSERT_TRUE(near(player->currentState().position.z, REST));

    player->jump();
    float highest = REST;
    bool airborneAnimation = false;
    int framesUp = 0;
    // Keeps going until the jump has shown, then until it is over; the cap of 180 frames ends the
    // loop if either never happens.
    for (int i = 0; i < 180 && (framesUp == 0 || player->jumping()); i++) {
        run(1);
        highest = std::max(highest, player->currentState().position.z);
        if (player->jumping()) {
            framesUp++;
            airborneAnimation = airborneAnimation || CharacterInfo::findAnimationName(
                                                         player->currentAnimation()) == "L04";
        }
    }
    EXPECT_GT(framesUp, 12);
    EXPECT_TRUE(airborneAnimation);
    EXPECT_GT(highest, REST + 0.5f);
    EXPECT_FALSE(player->jumping());
    run(5);
    EXPECT_TRUE(near(player->currentState().position.z, REST));
    EXPECT_EQ(CharacterInfo::findAnimationName(player->currentAnimation()), QString("P01"));
}

TEST_F(CharacterMovementTest, JumpIsNotRepeatedInTheAirUnlessFlying)
{
    enterPlayer(vec3(5, 10, REST));
    run(2);
    player->jump();
    run(20);
    ASSERT_TRUE(player->jumping());
    const float vz = player->fallVelocity().z;
    // A jump in mid-air must be ignored, so gravity goes on lowering the vertical velocity.
    player->jump();
    run(1);
    EXPECT_LT(player->fallVelocity().z, vz);

    host.setFlag(FlyMode, true);
    const float before = player->fallVelocity().z;
    // With the flag set, the same call in the air has to push upwards again.
    player->jump();
    run(1);
    EXPECT_GT(player->fallVelocity().z, before);
}

} // namespace
