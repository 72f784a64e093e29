#include "game/collision/CollisionResponse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const float PI = 3.14159265358979f;

// A contact with a surface tilted by angle degrees from level, its push leaning towards -x.
CollisionContact contactAt(float angle, float penetration)
{
    const float a = angle * PI / 180.0f;
    CollisionContact contact;
    // At 0 degrees the normal is (0, 0, -1) and the push goes straight up; at 90 it is (1, 0, 0),
    // a push towards -x.
    contact.normal = vec3(std::sin(a), 0.0f, -std::cos(a));
    contact.penetration = penetration;
    return contact;
}

TEST(CollisionResponseTest, OnlySurfacesNearLevelLiftTheCharacter)
{
    struct Case
    {
        float angle;
        bool ground;
        vec3 correction;
    };
    const float c45 = std::cos(45.0f * PI / 180.0f);
    const float s60 = std::sin(60.0f * PI / 180.0f);
    const Case cases[] = {
        // Ground lifts straight up, by as much as separates it along the push.
        {0.0f, true, {0.0f, 0.0f, 0.5f}},
        {45.0f, true, {0.0f, 0.0f, 0.5f / c45}},
        {49.5f, true, {0.0f, 0.0f, 0.5f / std::cos(49.5f * PI / 180.0f)}},
        // Steeper: moved out sideways only, by as much as separates it along the push.
        {50.5f, false, {-0.5f / std::sin(50.5f * PI / 180.0f), 0.0f, 0.0f}},
        {60.0f, false, {-0.5f / s60, 0.0f, 0.0f}},
        {90.0f, false, {-0.5f, 0.0f, 0.0f}},
        // An overhang pushes down as well; a ceiling straight down.
        {120.0f, false, {-0.5f / s60, 0.0f, -0.25f}},
        {180.0f, false, {0.0f, 0.0f, -0.5f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        CollisionResponse response;
        response.add(contactAt(c.angle, 0.5f));
        EXPECT_EQ(response.grounded(), c.ground);
        EXPECT_NEAR(response.correction().x, c.correction.x, 1e-4f);
        EXPECT_NEAR(response.correction().y, c.correction.y, 1e-4f);
        EXPECT_NEAR(response.correction().z, c.correction.z, 1e-4f);
    }
}

TEST(CollisionResponseTest, PushesAddUpAndEmptyContactsCountForNothing)
{
    CollisionResponse response;
    response.add(contactAt(90.0f, 0.25f));
    EXPECT_FALSE(response.grounded()) << "a wall alone is no footing";
    response.add(contactAt(0.0f, 0.5f));
    EXPECT_TRUE(response.grounded());
    EXPECT_NEAR(response.correction().x, -0.25f, 1e-5f);
    EXPECT_NEAR(response.correction().z, 0.5f, 1e-5f);

    CollisionResponse empty;
    empty.add(contactAt(0.0f, 0.0f));
    empty.add(contactAt(0.0f, -1.0f));
    // A NaN added to the sum would stay in it, so the final z check also proves this contact was
    // dropped.
    empty.add(contactAt(0.0f, NAN));
    empty.add(contactAt(0.0f, 0.00005f));
    EXPECT_FALSE(empty.grounded()) << "too small a lift to be a landing";
    // The tiny lift is still applied, though it gives no footing.
    EXPECT_NEAR(empty.correction().z, 0.00005f, 1e-7f);
}

} // namespace
