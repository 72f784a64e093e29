/*
 * Checks the arithmetic of bone transforms and tracks against values worked out by hand. The
 * transform tests cover composition, point mapping and the dual quaternion form. The track tests
 * use frames that differ in x only, so one number shows which frames were blended and in what
 * proportion.
 */
#include "core/animation/BoneTransform.h"
#include "core/animation/BoneTrack.h"
#include "tests/core/animation/AnimationTestUtil.h"

#include <cmath>
#include <limits>

TEST(BoneTransform, DefaultIsZeroIdentityIsUnitRotation)
{
    BoneTransform zero;
    expectTransformNear(zero, BoneTransform(vec3(0, 0, 0), vec4(0, 0, 0, 0)));
    // clear() sets the identity, not the all-zero state of a new transform.
    zero.clear();
    expectTransformNear(zero, BoneTransform::identity());
    expectVecNear(BoneTransform::identity().rotation, vec4(0, 0, 0, 1));
    static_assert(sizeof(BoneTransform) == 28, "key frames are stored as seven packed floats");
}

TEST(BoneTransform, ComposeAppliesTheArgumentFirst)
{
    BoneTransform parent(vec3(10, 0, 0), vec4::quatFromEuler(vec3(0, 0, 90)));
    BoneTransform child = translation(1, 0, 0);
    // The 90° turn about z takes the child's (1, 0, 0) to (0, 1, 0); the parent's offset then
    // gives (10, 1, 0).
    BoneTransform global = parent.map(child);
    vec3 point(0, 2, 0);
    expectVecNear(global.map(point), parent.map(child.map(point)));
    expectVecNear(global.location, vec3(10, 1, 0));
    // The input's w of 7 neither scales the offset nor comes back: the result has w = 1.
    expectVecNear(parent.map(vec4(1, 0, 0, 7)), vec4(10, 1, 0, 1));
}

TEST(BoneTransform, DualQuaternion)
{
    vec4 real, dual;
    BoneTransform::identity().toDualQuaternion(real, dual);
    expectVecNear(real, vec4(0, 0, 0, 1));
    expectVecNear(dual, vec4(0, 0, 0, 0));

    // Translation only: dual = (t / 2, 0).
    translation(2, 4, 6).toDualQuaternion(real, dual);
    expectVecNear(dual, vec4(1, 2, 3, 0));

    // Rotation and translation: the translation comes back as 2 · dual · conjugate(real).
    BoneTransform t(vec3(1, -2, 3), vec4::quatFromEuler(vec3(30, 60, 90)));
    t.toDualQuaternion(real, dual);
    vec4 conjugate(-real.x, -real.y, -real.z, real.w);
    vec4 back = vec4::multiply(dual, conjugate) * 2.0f;
    expectVecNear(back, vec4(1, -2, 3, 0));
}

TEST(BoneTrack, InterpolationLoops)
{
    const BoneTransform frames[4] = {translation(0, 0, 0), translation(1, 0, 0),
                                     translation(2, 0, 0), translation(4, 0, 0)};
    BoneTrack track("HUMPE", frames, 4);
    // Frame numbers wrap at 4, so 5.5 is 1.5 and -0.5 is 3.5, halfway from x = 4 back to x = 0,
    // which gives 2.
    struct Case
    {
        double frame;
        float x;
    } cases[] = {
        {0.0, 0}, {1.0, 1},   {1.25, 1.25}, {2.5, 3},
        {3.5, 2}, // frame 3 and frame 0 half and half
        {4.0, 0}, {5.5, 1.5}, {-0.5, 2},    {-4.0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frame);
        expectVecNear(track.interpolate(c.frame).location, vec3(c.x, 0, 0));
    }
}

TEST(BoneTrack, HostileFrameNumbersStayInsideTheTrack)
{
    const BoneTransform frames[3] = {translation(1, 0, 0), translation(2, 0, 0),
                                     translation(3, 0, 0)};
    BoneTrack track("T", frames, 3);
    // NaN and the infinities have no remainder modulo 3, and -1e-300 + 3 rounds to exactly 3.0,
    // one past the last frame.
    const double hostile[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e300,
                              -1e300,
                              -1e-300};
    for (double frame : hostile) {
        SCOPED_TRACE(frame);
        float x = track.interpolate(frame).location.x;
        // A blend of real frames stays within 1 to 3, and a NaN result fails both comparisons.
        EXPECT_GE(x, 1.0f);
        EXPECT_LE(x, 3.0f);
    }
}

TEST(BoneTrack, EmptyTrackGivesIdentity)
{
    expectTransformNear(BoneTrack().interpolate(2.5), BoneTransform::identity());
    const BoneTransform frame = translation(1, 1, 1);
    // The count of 0 decides here, although the pointer leads to a valid frame.
    expectTransformNear(BoneTrack("X", &frame, 0).interpolate(0), BoneTransform::identity());
}
