/*
 * Checks the plane, box and sphere with points and boxes whose results can be worked out by hand.
 * Plane distances are signed, box bounds belong to the box, and a sphere's surface counts as
 * intersecting. The box methods that move or grow it change low and high in place, so later
 * expectations in a test build on earlier calls.
 */
#include "core/math/AABox.h"
#include "core/math/Plane.h"
#include "core/math/Sphere.h"
#include "tests/core/math/MathTestUtil.h"

TEST(Plane, DistanceIsSignedAlongTheNormal)
{
    Plane plane(vec3(0, 0, 5), vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(plane.distance(vec3(0, 0, 7)), 2.0f);
    EXPECT_FLOAT_EQ(plane.distance(vec3(9, -9, 4)), -1.0f);
    // d is minus the normal times the plane's point, -(1·5), so distance is normal times point
    // plus d: 7 - 5 = 2.
    EXPECT_FLOAT_EQ(plane.d(), -5.0f);
    // An unnormalised normal scales the distance.
    EXPECT_FLOAT_EQ(Plane(vec3(0, 0, 5), vec3(0, 0, 2)).distance(vec3(0, 0, 7)), 4.0f);
}

TEST(AABox, CornersInOrder)
{
    vec3 corners[8];
    AABox(vec3(0, 0, 0), vec3(2, 4, 6)).cornersTo(corners);
    // The order goes round the face at low z, then round the face at high z in the same direction.
    const vec3 expected[8] = {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {0, 4, 0},
                              {0, 0, 6}, {2, 0, 6}, {2, 4, 6}, {0, 4, 6}};
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        expectNear(corners[i], expected[i]);
    }
}

TEST(AABox, ContainsIncludesBounds)
{
    AABox box(vec3(0, 0, 0), vec3(2, 2, 2));
    struct Case
    {
        vec3 point;
        bool inside;
    } cases[] = {{{0, 0, 0}, true},       {{2, 2, 2}, true},      {{1, 2, 0}, true},
                 {{-0.01f, 1, 1}, false}, {{1, 2.01f, 1}, false}, {{1, 1, 3}, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y << " " << c.point.z);
        EXPECT_EQ(box.contains(c.point), c.inside);
    }
    // An inner box may touch the outer faces, as here at x = 0 and 2. The next one reaches x = 3
    // and fails.
    EXPECT_TRUE(box.contains(AABox(vec3(0, 1, 1), vec3(2, 2, 1.5f))));
    EXPECT_FALSE(box.contains(AABox(vec3(1, 1, 1), vec3(3, 1, 1))));
}

TEST(AABox, PosAndNegVertex)
{
    AABox box(vec3(0, 0, 0), vec3(1, 2, 3));
    // Each axis is chosen alone: for posVertex a positive component takes high and a negative one
    // low, and negVertex does the reverse. A zero component takes low in both, hence z = 0 twice.
    expectNear(box.posVertex(vec3(1, -1, 0)), vec3(1, 0, 0));
    expectNear(box.negVertex(vec3(1, -1, 0)), vec3(0, 2, 0));
    expectNear(box.center(), vec3(0.5f, 1, 1.5f));
}

TEST(AABox, ScaleCenterUsesTheOldCorners)
{
    AABox box(vec3(0, 0, 0), vec3(2, 2, 2));
    // The centre is (1, 1, 1) and the half size 1, so factor 2 gives 1 - 2 = -1 and 1 + 2 = 3.
    box.scaleCenter(2);
    expectNear(box.low, vec3(-1, -1, -1));
    expectNear(box.high, vec3(3, 3, 3));
}

TEST(AABox, TranslateScaleExtend)
{
    AABox box(vec3(1, 1, 1), vec3(2, 2, 2));
    box.translate(vec3(1, 0, -1));
    expectNear(box.low, vec3(2, 1, 0));
    // The box now spans (2, 1, 0) to (3, 2, 1). After the factor -1, low.y is -1 and high.y is -2,
    // so the bounds are no longer in order.
    box.scale(vec3(2, -1, 1));
    // A negative factor is not compensated: low and high stay where they were mapped.
    expectNear(box.low, vec3(4, -1, 0));
    expectNear(box.high, vec3(6, -2, 1));
    AABox grown(vec3(0, 0, 0), vec3(1, 1, 1));
    // Axes grow independently: x lowers low, z raises high, and y = 0.5 already lies within and
    // changes nothing.
    grown.extendTo(vec3(-1, 0.5f, 4));
    grown.extendTo(AABox(vec3(0, -3, 0), vec3(2, 0, 0)));
    expectNear(grown.low, vec3(-1, -3, 0));
    expectNear(grown.high, vec3(2, 1, 4));
}

TEST(AABox, RotateAboutTheOrigin)
{
    AABox box(vec3(1, 0, 0), vec3(3, 1, 1));
    // A quarter turn about Z maps (x, y) to (-y, x). The old low corner lands on (0, 1, 0), which
    // is not the new low, so bounds must be gathered again from the turned corners.
    box.rotate(vec4::quatFromEuler(vec3(0, 0, 90)));
    expectNear(box.low, vec3(-1, 1, 0));
    expectNear(box.high, vec3(0, 3, 1));
}

TEST(Sphere, ContainsPoint)
{
    Sphere sphere(vec3(0, 0, 0), 1);
    EXPECT_EQ(sphere.containsPoint(vec3(1, 0, 0)), INTERSECTING);
    EXPECT_EQ(sphere.containsPoint(vec3(0.5f, 0, 0)), INSIDE);
    EXPECT_EQ(sphere.containsPoint(vec3(2, 0, 0)), OUTSIDE);
}

TEST(Sphere, IntersectsAABox)
{
    // The squared gap to the box's nearest point is held against the squared radius 1. A gap of
    // exactly 1 still counts as touching, and the box ending at x = -1.5 has 2.25.
    Sphere sphere(vec3(0, 0, 0), 1);
    struct Case
    {
        AABox box;
        bool intersects;
    } cases[] = {
        {AABox(vec3(0.5f, 0.5f, 0.5f), vec3(2, 2, 2)), true},  // squared gap 0.75
        {AABox(vec3(0.8f, 0.8f, 0.8f), vec3(2, 2, 2)), false}, // squared gap 1.92
        {AABox(vec3(-2, -2, -2), vec3(2, 2, 2)), true},        // centre inside the box
        {AABox(vec3(-5, -5, -5), vec3(-1.5f, 5, 5)), false},   // one axis alone too far
        {AABox(vec3(1, -1, -1), vec3(2, 1, 1)), true},         // touching face
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box.low.x);
        EXPECT_EQ(sphere.intersectsAABox(c.box), c.intersects);
        // Each of these boxes reaches outside the sphere, so a hit is expected as INTERSECTING and
        // not INSIDE.
        EXPECT_EQ(sphere.containsAABox(c.box), c.intersects ? INTERSECTING : OUTSIDE);
    }
}
