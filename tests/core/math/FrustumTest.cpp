/*
 * Checks a frustum's planes, corners and containment tests against one fixed view: eye at the
 * origin, looking down -Z, Y up, with the lens left at its defaults. The expected numbers rest on
 * a vertical angle of 45 degrees, a square aspect, near 0.1 and far 100. Each test takes a fresh
 * frustum from the helper, which ends with update() because planes and corners follow the setters
 * only after that call.
 */
#include "core/math/Frustum.h"
#include "tests/core/math/MathTestUtil.h"

#include <cmath>

namespace {

Frustum lookingDownMinusZ()
{
    Frustum frustum;
    frustum.setEye(vec3(0, 0, 0));
    frustum.setFocus(vec3(0, 0, -1));
    frustum.setUp(vec3(0, 1, 0));
    frustum.update();
    return frustum;
}

} // namespace

TEST(Frustum, ContainsPoint)
{
    // At depth 50 the half height is 50 * tan(22.5°), about 20.7, so 20 off the axis is inside and
    // 30 is outside.
    Frustum frustum = lookingDownMinusZ();
    struct Case
    {
        vec3 point;
        TestResult result;
    } cases[] = {
        {{0, 0, -50}, INSIDE},     {{0, 0, 1}, OUTSIDE},    {{0, 0, -150}, OUTSIDE},
        {{0, 0, -0.05f}, OUTSIDE}, {{0, 30, -50}, OUTSIDE}, {{-30, 0, -50}, OUTSIDE},
        {{0, 20, -50}, INSIDE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y << " " << c.point.z);
        EXPECT_EQ(frustum.containsPoint(c.point), c.result);
    }
}

TEST(Frustum, PlanesInOrderPointInward)
{
    Frustum frustum = lookingDownMinusZ();
    const Plane *planes = frustum.planes();
    // One point just beyond each plane, in plane order: top, bottom, left, right, near, far.
    const vec3 beyond[6] = {{0, 30, -50}, {0, -30, -50}, {-30, 0, -50},
                            {30, 0, -50}, {0, 0, 0},     {0, 0, -101}};
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        // Normals point inward, so a point beyond a plane has negative distance: the eye lies 0.1
        // in front of the near plane and gives -0.1.
        EXPECT_LT(planes[i].distance(beyond[i]), 0.0f);
        EXPECT_GT(planes[i].distance(vec3(0, 0, -50)), 0.0f);
    }
    expectNear(planes[Frustum::NEAR_PLANE].n(), vec3(0, 0, -1));
    expectNear(planes[Frustum::FAR_PLANE].p(), vec3(0, 0, -100));
}

TEST(Frustum, CornersNearThenFar)
{
    Frustum frustum = lookingDownMinusZ();
    const vec3 *corners = frustum.corners();
    // Half height is distance times the tangent of half the angle, about 0.041 at near and 41.4 at
    // far. The square aspect lets the same value serve for x.
    float nh = 0.1f * std::tan(22.5f * float(M_PI) / 180.0f);
    float fh = 100.0f * std::tan(22.5f * float(M_PI) / 180.0f);
    expectNear(corners[0], vec3(-nh, -nh, -0.1f));
    expectNear(corners[2], vec3(nh, nh, -0.1f));
    // Floats near 100 are about 8e-6 apart, too coarse for the default tolerance of 1e-5.
    expectNear(corners[5], vec3(fh, -fh, -100), 1e-3f);
    expectNear(corners[7], vec3(-fh, fh, -100), 1e-3f);
}

TEST(Frustum, BoxTests)
{
    Frustum frustum = lookingDownMinusZ();
    struct Case
    {
        const char *name;
        AABox box;
        TestResult result;
    } cases[] = {
        {"inside", AABox(vec3(-1, -1, -11), vec3(1, 1, -9)), INSIDE},
        {"straddles near", AABox(vec3(-0.01f, -0.01f, -1), vec3(0.01f, 0.01f, 1)), INTERSECTING},
        {"straddles far", AABox(vec3(-1, -1, -101), vec3(1, 1, -99)), INTERSECTING},
        {"behind", AABox(vec3(-1, -1, 1), vec3(1, 1, 3)), OUTSIDE},
        {"beside", AABox(vec3(50, -1, -11), vec3(52, 1, -9)), OUTSIDE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frustum.containsAABox(c.box), c.result);
        vec3 corners[8];
        c.box.cornersTo(corners);
        // The eight-corner form must agree with the low/high form for the same box.
        EXPECT_EQ(frustum.containsBox(corners), c.result);
    }
}

TEST(Frustum, SettersMarkDirtyAndUpdateRecomputes)
{
    Frustum frustum = lookingDownMinusZ();
    frustum.setFarPlane(200);
    // The old far plane at 100 still decides here, since update() has not run yet.
    EXPECT_EQ(frustum.containsPoint(vec3(0, 0, -150)), OUTSIDE);
    frustum.update();
    EXPECT_EQ(frustum.containsPoint(vec3(0, 0, -150)), INSIDE);
    frustum.setFocus(vec3(0, 0, 1));
    frustum.update();
    EXPECT_EQ(frustum.containsPoint(vec3(0, 0, 50)), INSIDE);
    EXPECT_EQ(frustum.containsPoint(vec3(0, 0, -50)), OUTSIDE);
    // Camera space looks down -Z whatever the world direction, so 50 ahead becomes z = -50.
    expectNear(frustum.camera().map(vec3(0, 0, 50)), vec3(0, 0, -50), 1e-4f);
}
