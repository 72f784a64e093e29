#include "ArenaTest.h"

#include "core/catalogue/ZoneInfo.h"

#include <algorithm>

namespace {

using CharacterArena::CAPSULE_HEIGHT;
using CharacterArena::RAMP_TOP;

// A standing character's position lies half a capsule above the floor, which is at height 0 here.
const float REST = CAPSULE_HEIGHT * 0.5f;
const vec3 SAFE(5.0f, 15.0f, 3.0f);

// The slopes zone instead of the arena, with the user's safe point.
class SlopeMovementTest : public ArenaTest
{
protected:
    void SetUp() override
    {
        ArenaTest::SetUp();
        ASSERT_TRUE(CharacterArena::writeSlopes(assets.path()));
        host.zoneValues[CharacterArena::SLOPES] =
            QVariantMap{{"safeX", SAFE.x}, {"safeY", SAFE.y}, {"safeZ", SAFE.z}};
        ASSERT_TRUE(zone->load(assets.path(), QString(CharacterArena::SLOPES)));
    }

    // Whole zone frames, one movement step each.
    void runZone(int frames)
    {
        for (int i = 0; i < frames; i++) {
            now += STEP;
            zone->update(GameUpdate{now, STEP});
        }
    }
};

TEST_F(SlopeMovementTest, ASteepFaceCannotBeClimbedButARampCan)
{
    struct Case
    {
        const char *name;
        float y;
        bool climbs;
    };
    const Case cases[] = {{"face of 76 degrees", 5.0f, false}, {"ramp of 22 degrees", 15.0f, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        enterPlayer(vec3(5, c.y, REST));
        run(2);
        player->setWalking(true);
        player->setMovementStraight(1);
        // The peak is recorded after each step, because a player lifted by the face could have
        // slid down again by the last one.
        float highest = player->currentState().position.z;
        // Far enough to walk up either slope if nothing stopped it.
        for (int i = 0; i < 40; i++) {
            run(1);
            highest = std::max(highest, player->currentState().position.z);
        }
        player->setMovementStraight(0);
        const vec3 &position = player->currentState().position;
        if (c.climbs) {
            EXPECT_GT(position.x, 12.0f);
            // At 22 degrees a rise of 1 takes about 2.5 units of ground.
            EXPECT_GT(position.z, REST + 1.0f);
        } else {
            EXPECT_LT(position.x, 10.5f);
            EXPECT_LT(highest, REST + 0.3f) << "pressed against the face, never lifted by it";
        }
    }
}

// No key pressed: on level ground and on a ramp well within the ground angle the player
// lands and then stays where it is, where it once crept downhill every step.
TEST_F(SlopeMovementTest, APlayerStandsStillOnGroundItCanWalkOn)
{
    struct Case
    {
        const char *name;
        vec3 drop;
    };
    const float rampAt15 = 5.0f * RAMP_TOP.z / (RAMP_TOP.x - 10.0f);
    const Case cases[] = {{"floor", vec3(5, 15, REST + 0.5f)},
                          {"ramp of 22 degrees", vec3(15, 15, rampAt15 + REST + 0.5f)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        enterPlayer(c.drop);
        runZone(120);
        ASSERT_TRUE(near(player->fallVelocity().z, 0.0f)) << "still falling";
        const vec3 landed = player->currentState().position;
        EXPECT_LT(landed.z, c.drop.z) << "it should have landed below the drop";
        runZone(10 * ZoneHost::MOVEMENT_TICKS_PER_SEC);
        const vec3 &now = player->currentState().position;
        EXPECT_TRUE(near(now.x, landed.x, 0.01f)) << landed.x << " to " << now.x;
        EXPECT_TRUE(near(now.y, landed.y, 0.01f)) << landed.y << " to " << now.y;
        EXPECT_TRUE(near(now.z, landed.z, 0.01f)) << landed.z << " to " << now.z;
    }
}

TEST_F(SlopeMovementTest, AFallBelowTheZoneEndsAtTheSafePoint)
{
    const ZoneInfo &info = zone->info();
    ASSERT_TRUE(vecNear(info.safePosition, SAFE));
    ASSERT_LT(info.minimumZ, -50.0f);

    // Beyond the floor's western edge nothing holds the player.
    enterPlayer(vec3(-5, 10, REST));
    float lowest = player->currentState().position.z;
    bool returned = false;
    for (int i = 0; i < 600 && !returned; i++) {
        runZone(1);
        const float z = player->currentState().position.z;
        // Falling only lowers z, so a rise of more than 50 can only be the return. With a lowest
        // point of -60, the safe height 3 lies above -10 and counts.
        returned = z > lowest + 50.0f;
        lowest = std::min(lowest, z);
    }
    ASSERT_TRUE(returned) << "lowest " << lowest;
    // Heights are sampled between frames, so the last one seen before the return may still lie a
    // little above the limit.
    EXPECT_LT(lowest, info.minimumZ + 5.0f) << "not before the fall went below the zone";
    EXPECT_TRUE(vecNear(player->currentState().position, SAFE));

    // From there it lands on the floor and stays.
    runZone(120);
    EXPECT_TRUE(near(player->currentState().position.z, REST, 0.01f));
    EXPECT_TRUE(near(player->currentState().position.x, SAFE.x));
    EXPECT_TRUE(near(player->fallVelocity().z, 0.0f));
}

} // namespace
