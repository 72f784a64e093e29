/*
 * Fixes the conventions of vectors and quaternions with small hand-worked cases: a right-handed
 * cross product, normals that follow the winding, and quaternions stored as x, y, z, w. Order
 * matters most, since it decides which of several rotations acts first. Euler angles are given in
 * degrees.
 */
#include "core/math/Vectors.h"
#include "tests/core/math/MathTestUtil.h"

#include <cmath>

TEST(Vectors, DefaultsAndConversions)
{
    expectNear(vec3(), vec3(0, 0, 0));
    expectNear(vec4(), vec4(0, 0, 0, 0));
    expectNear(vec3(vec2(1, 2), 3), vec3(1, 2, 3));
    // Widening a vec3 sets w to 1, while asVec3 drops w without dividing by it.
    expectNear(vec4(vec3(1, 2, 3)), vec4(1, 2, 3, 1));
    expectNear(vec4(1, 2, 3, 4).asVec3(), vec3(1, 2, 3));
}

TEST(Vectors, CrossFollowsRightHandRule)
{
    expectNear(vec3::cross(vec3(1, 0, 0), vec3(0, 1, 0)), vec3(0, 0, 1));
    expectNear(vec3::cross(vec3(0, 1, 0), vec3(0, 0, 1)), vec3(1, 0, 0));
    // By components: 2·6 - 3·5 = -3, 3·4 - 1·6 = 6, 1·5 - 2·4 = -3.
    expectNear(vec3::cross(vec3(1, 2, 3), vec3(4, 5, 6)), vec3(-3, 6, -3));
}

TEST(Vectors, TriangleNormalIsUnitAndOrientedByWinding)
{
    // Edges of length 4 give a cross product of length 16, so a missing normalisation would show.
    vec3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    expectNear(vec3::normal(a, b, c), vec3(0, 0, 1));
    expectNear(vec3::normal(a, c, b), vec3(0, 0, -1));
    expectNear(vec3(3, 0, 4).normalized(), vec3(0.6f, 0, 0.8f));
}

TEST(Vectors, Operators)
{
    // (1, 2, 3) + (2, 2, 2) is (3, 4, 5), and subtracting (-1, 0, 0) gives (4, 4, 5).
    expectNear(vec3(1, 2, 3) + vec3(1, 1, 1) * 2.0f - -vec3(1, 0, 0), vec3(4, 4, 5));
    expectNear(vec4(1, 2, 3, 4) - vec4(1, 1, 1, 1) * 0.5f + -vec4(0, 0, 0, 1),
               vec4(0.5f, 1.5f, 2.5f, 2.5f));
    EXPECT_FLOAT_EQ(vec4::dot(vec4(1, 2, 3, 4), vec4(5, 6, 7, 8)), 70.0f);
}

TEST(Quaternions, MultiplyIsHamiltonProductInOrder)
{
    vec4 i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
    expectNear(vec4::multiply(i, j), k);
    expectNear(vec4::multiply(j, i), -k);
    // Rotating by a then b is multiply(b, a).
    vec4 a = vec4::quatFromEuler(vec3(90, 0, 0));
    vec4 b = vec4::quatFromEuler(vec3(0, 0, 90));
    // This vector tells the orders apart: a then b gives (0, 0, 1), while b then a would give (-1,
    // 0, 0).
    vec3 v(0, 1, 0);
    expectNear(vec4::multiply(b, a).rotatedVec(v), b.rotatedVec(a.rotatedVec(v)));
}

TEST(Quaternions, EulerAnglesComposeXThenYThenZ)
{
    struct Case
    {
        vec3 angles;
        vec3 in;
        vec3 out;
    } cases[] = {
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        // Qx · Qy · Qz applies Z first: (1,0,0) -> (0,1,0) by Z, unchanged by Y, -> (0,0,1) by X.
        {{90, 90, 90}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.angles.x << " " << c.angles.y << " " << c.angles.z);
        expectNear(vec4::quatFromEuler(c.angles).rotatedVec(c.in), c.out);
    }
}

// Callers therefore need a unit quaternion to get a pure rotation.
TEST(Quaternions, RotatedVecDoesNotNormalise)
{
    // A quaternion of length 2 scales by its squared length.
    expectNear(vec4(0, 0, 0, 2).rotatedVec(vec3(1, 2, 3)), vec3(4, 8, 12));
}

TEST(Quaternions, SlerpEndsAndMiddle)
{
    vec4 a(0, 0, 0, 1);
    // b and -b are the same rotation, but the dot product of a and -b is about -0.71. Without a
    // sign flip the halfway point towards -b would turn by -135 degrees instead of 45.
    vec4 b = vec4::quatFromEuler(vec3(0, 0, 90));
    expectNear(vec4::slerp(a, b, 0.0f), a);
    expectNear(vec4::slerp(a, b, 1.0f), b);
    expectNear(vec4::slerp(a, b, 0.5f), vec4::quatFromEuler(vec3(0, 0, 45)));
    // The shorter path is taken even when b is given with the opposite sign.
    expectNear(vec4::slerp(a, -b, 0.5f).rotatedVec(vec3(1, 0, 0)),
               vec3(std::sqrt(0.5f), std::sqrt(0.5f), 0));
}
