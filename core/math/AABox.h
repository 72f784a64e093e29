#ifndef TARVANE_CORE_MATH_AABOX_H
#define TARVANE_CORE_MATH_AABOX_H

#include "core/math/Vectors.h"

// Axis-aligned box.
class AABox
{
public:
    vec3 low;
    vec3 high;

    AABox() = default;
    AABox(const vec3 &low, const vec3 &high) : low(low), high(high) {}

    vec3 center() const { return low + (high - low) * 0.5f; }

    // Bounds are included.
    bool contains(const vec3 &v) const;
    bool contains(const AABox &other) const;

    // The corner farthest along the normal (posVertex) or against it (negVertex).
    vec3 posVertex(const vec3 &normal) const;
    vec3 negVertex(const vec3 &normal) const;

    void cornersTo(vec3 out[8]) const;

    void translate(const vec3 &v);
    // Component-wise; a negative factor leaves low and high swapped.
    void scale(const vec3 &v);
    void scaleCenter(float f);
    void extendTo(const vec3 &v);
    void extendTo(const AABox &other);
    // Rotates about the origin, not about the centre, and keeps the box around the result.
    void rotate(const vec4 &q);
};

#endif
