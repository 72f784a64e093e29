/*
 * Compares vectors component by component within an absolute tolerance. The checks are non-fatal,
 * so one wrong component does not hide the others.
 */
#ifndef TARVANE_TESTS_CORE_MATH_MATHTESTUTIL_H
#define TARVANE_TESTS_CORE_MATH_MATHTESTUTIL_H

#include "core/math/Vectors.h"

#include <gtest/gtest.h>

inline void expectNear(const vec3 &actual, const vec3 &expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

/* Signs count here: a quaternion and its negation differ, although both describe the same
   rotation. */
inline void expectNear(const vec4 &actual, const vec4 &expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

#endif
