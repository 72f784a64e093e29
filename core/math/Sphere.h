#ifndef TARVANE_CORE_MATH_SPHERE_H
#define TARVANE_CORE_MATH_SPHERE_H

#include "core/math/AABox.h"
#include "core/math/TestResult.h"
#include "core/math/Vectors.h"

class Sphere
{
public:
    vec3 pos;
    float radius = 0.0f;

    Sphere() = default;
    Sphere(const vec3 &pos, float radius) : pos(pos), radius(radius) {}

    // INTERSECTING only for a point exactly on the surface.
    TestResult containsPoint(const vec3 &v) const;
    bool intersectsAABox(const AABox &box) const;
    // Never INSIDE: a box is only told apart as touching the sphere or not.
    TestResult containsAABox(const AABox &box) const;
};

#endif
