/*
 * Compares vectors and bone transforms component by component for the animation tests, and builds
 * transforms that move without turning.
 */
#ifndef TARVANE_TESTS_CORE_ANIMATION_ANIMATIONTESTUTIL_H
#define TARVANE_TESTS_CORE_ANIMATION_ANIMATIONTESTUTIL_H

#include "core/animation/BoneTransform.h"

#include <gtest/gtest.h>

inline void expectVecNear(const vec3 &actual, const vec3 &expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void expectVecNear(const vec4 &actual, const vec4 &expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

/* Rotations are compared as stored, so q and -q count as different although they turn a point
   alike. */
inline void expectTransformNear(const BoneTransform &actual, const BoneTransform &expected)
{
    expectVecNear(actual.location, expected.location);
    expectVecNear(actual.rotation, expected.rotation);
}

/* (0, 0, 0, 1) is the unit quaternion; a default-constructed rotation would be all zero. */
inline BoneTransform translation(float x, float y, float z)
{
    return BoneTransform(vec3(x, y, z), vec4(0, 0, 0, 1));
}

#endif
