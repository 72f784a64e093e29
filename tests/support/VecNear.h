#ifndef TARVANE_TESTS_SUPPORT_VECNEAR_H
#define TARVANE_TESTS_SUPPORT_VECNEAR_H

#include "core/math/Vectors.h"

#include <gtest/gtest.h>

#include <cmath>

// Whether two points agree within tolerance on every axis, naming both when they do not.
inline testing::AssertionResult vecNear(const vec3 &actual, const vec3 &expected,
                                        float tolerance = 1e-4f)
{
    if (std::fabs(actual.x - expected.x) <= tolerance &&
        std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << "), expected ("
           << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

#endif
