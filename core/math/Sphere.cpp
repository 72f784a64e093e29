/*
 * Tests points and boxes against a sphere by comparing squared distances, which avoids square
 * roots. For a box, the distance is built up from the gap on each axis.
 */
#include "core/math/Sphere.h"

#include <algorithm>

TestResult Sphere::containsPoint(const vec3 &v) const
{
    float distanceSquared = (pos - v).lengthSquared();
    float radiusSquared = radius * radius;
    if (radiusSquared > distanceSquared)
        return INSIDE;
    if (radiusSquared == distanceSquared)
        return INTERSECTING;
    return OUTSIDE;
}

bool Sphere::intersectsAABox(const AABox &box) const
{
    const float centre[3] = {pos.x, pos.y, pos.z};
    const float low[3] = {box.low.x, box.low.y, box.low.z};
    const float high[3] = {box.high.x, box.high.y, box.high.z};
    float sum = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        // Zero while the centre lies within the box's range; a centre at 5 against 0 to 3 gives 2.
        float gap =
            std::max(low[axis] - centre[axis], 0.0f) + std::max(centre[axis] - high[axis], 0.0f);
        if (gap > radius)
            return false;
        sum += gap * gap;
    }
    // A box that just touches the surface counts as intersecting.
    return sum <= radius * radius;
}

TestResult Sphere::containsAABox(const AABox &box) const
{
    return intersectsAABox(box) ? INTERSECTING : OUTSIDE;
}
