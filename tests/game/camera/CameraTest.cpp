/*
 * Tests where the camera looks from and how it turns input into movement, using a real game
 * without a window of its own. The player is placed, handed to the camera, and the distance and
 * pitch are set before the frustum is calculated; the results are compared with positions worked
 * out by hand. The view's heading comes from the player and its pitch from the camera itself. The
 * last test covers the frozen frustum, which keeps an earlier view while the live one moves on.
 */
#include "IsolatedSettings.h"

#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/zone/Zone.h"
#include "tests/support/VecNear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

const float COS30 = std::sqrt(3.0f) / 2.0f;
const float SIN45 = std::sqrt(0.5f);

class CameraTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The game owns the store passed to it; the store in memory keeps the tests away from the
        // system's passwords.
        game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
        camera = game->zone()->camera();
        player = game->zone()->player();
    }

    // Puts the player there as drawn, without interpolating from an earlier place.
    void place(const vec3 &location, float heading)
    {
        player->move(location, heading);
        // A blend factor of 1 takes the newest state alone.
        player->interpolateState(1.0);
    }

    IsolatedSettings settings;
    std::unique_ptr<Game> game;
    Camera *camera = nullptr;
    CharacterActor *player = nullptr;
};

// The eye is 40 % of the capsule (6 units before a skeleton is known) above the location and
// the distance behind it along the view, which turns by the heading and tilts up with the
// pitch.
TEST_F(CameraTest, EyeFollowsThePlayerFromBehind)
{
    // The eye starts at 3 + 0.4 * 6 = 5.4. Looking up 30 degrees from 4 units behind lowers it by
    // 4 * sin 30 = 2 to 3.4 and moves it back by 4 * cos 30. Turned left by 90 degrees the view
    // runs along y, so 10 units behind is 2 - 10 = -8.
    const struct
    {
        const char *name;
        float distance;
        float heading;
        float pitch;
        vec3 eye;
        vec3 direction;
    } cases[] = {
        {"first person", 0, 0, 0, vec3(1, 2, 5.4f), vec3(1, 0, 0)},
        {"behind, turned left", 10, 90, 0, vec3(1, -8, 5.4f), vec3(0, 1, 0)},
        {"looking up", 0, 0, 30, vec3(1, 2, 5.4f), vec3(COS30, 0, 0.5f)},
        {"behind, looking up", 4, 0, 30, vec3(1 - 4 * COS30, 2, 3.4f), vec3(COS30, 0, 0.5f)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        place(vec3(1, 2, 3), c.heading);
        camera->setPlayer(player);
        camera->setCameraDistance(c.distance);
        camera->setLookPitch(c.pitch);
        camera->calculateViewFrustum();
        EXPECT_TRUE(vecNear(camera->frustum().eye(), c.eye));
        // The focus lies one unit ahead of the eye, so the difference is the view direction
        // itself.
        EXPECT_TRUE(vecNear(camera->frustum().focus() - camera->frustum().eye(), c.direction));
        EXPECT_TRUE(vecNear(camera->frustum().up(), vec3(0, 0, 1)));
        EXPECT_TRUE(vecNear(camera->lookOrient(), vec3(0, c.pitch, c.heading)));
    }
}

TEST_F(CameraTest, WithoutAPlayerTheFrustumStaysWhereItWas)
{
    place(vec3(1, 2, 3), 0);
    camera->setPlayer(player);
    camera->calculateViewFrustum();
    // A copy, since the frustum is calculated again below.
    const vec3 eye = camera->frustum().eye();
    place(vec3(50, 50, 50), 45);
    camera->setPlayer(nullptr);
    camera->setLookPitch(20);
    camera->calculateViewFrustum();
    EXPECT_TRUE(vecNear(camera->frustum().eye(), eye));
    // The pitch still follows the camera, but without a player the heading is 0 and not the 45 of
    // the last place.
    EXPECT_TRUE(vecNear(camera->lookOrient(), vec3(0, 20, 0)));
}

// Forward movement keeps its height unless flying in first person, where it follows the pitch
// with the opposite sign of the view's tilt.
TEST_F(CameraTest, MovementFollowsHeadingAndOnlyFliesInFirstPerson)
{
    // With a pitch of 45 degrees, flying splits an input of 10 into 7.07 along x and -7.07 along
    // z. A heading of 90 degrees turns forward into +y and sideways +y into -x.
    const struct
    {
        const char *name;
        bool fly;
        float distance;
        float heading;
        vec3 input;
        vec3 expected;
    } cases[] = {
        {"walking, pitched", false, 0, 0, vec3(10, 0, 0), vec3(10, 0, 0)},
        {"flying, first person", true, 0, 0, vec3(10, 0, 0), vec3(10 * SIN45, 0, -10 * SIN45)},
        {"flying, third person", true, 5, 0, vec3(10, 0, 0), vec3(10, 0, 0)},
        {"turned left", false, 0, 90, vec3(10, 0, 0), vec3(0, 10, 0)},
        {"sideways, turned left", false, 0, 90, vec3(0, 10, 0), vec3(-10, 0, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        place(vec3(), c.heading);
        camera->setPlayer(player);
        camera->setLookPitch(45);
        camera->setCameraDistance(c.distance);
        game->setFlag(FlyMode, c.fly);
        EXPECT_TRUE(vecNear(camera->movementMatrix().map(c.input), c.expected));
    }
}

TEST_F(CameraTest, FrozenFrustumKeepsTheFirstCapture)
{
    place(vec3(1, 2, 3), 0);
    camera->setPlayer(player);
    camera->calculateViewFrustum();
    // Addresses are compared: while nothing is frozen, both names mean the same object.
    EXPECT_EQ(&camera->realFrustum(), &camera->frustum());

    game->freezeFrustum();
    EXPECT_TRUE(game->hasFlag(FrustumIsFrozen));
    const vec3 frozenEye = camera->frustum().eye();
    EXPECT_TRUE(vecNear(camera->frozenFrustum().eye(), frozenEye));

    place(vec3(20, 2, 3), 0);
    camera->calculateViewFrustum();
    // Freezing again while frozen must not take a new capture: the real frustum keeps the eye at x
    // 1 while the live one has moved to x 20.
    game->freezeFrustum();
    EXPECT_TRUE(vecNear(camera->realFrustum().eye(), frozenEye));
    EXPECT_TRUE(vecNear(camera->frustum().eye(), vec3(20, 2, 5.4f)));

    game->unFreezeFrustum();
    EXPECT_FALSE(game->hasFlag(FrustumIsFrozen));
    EXPECT_EQ(&camera->realFrustum(), &camera->frustum());
}

} // namespace
