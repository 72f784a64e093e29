#ifndef TARVANE_CORE_ANIMATION_BONETRANSFORM_H
#define TARVANE_CORE_ANIMATION_BONETRANSFORM_H

#include "core/math/Vectors.h"

// A rigid transform: rotation first, then translation. Exactly seven floats, so arrays of it
// can be read and uploaded as they are.
class BoneTransform
{
public:
    vec3 location;
    vec4 rotation;

    // All seven components zero, so the rotation is the zero quaternion.
    BoneTransform() = default;
    BoneTransform(const vec3 &location, const vec4 &rotation)
        : location(location), rotation(rotation)
    {}

    static BoneTransform identity() { return BoneTransform(vec3(0, 0, 0), vec4(0, 0, 0, 1)); }
    void clear() { *this = identity(); }

    vec3 map(const vec3 &v) const { return rotation.rotatedVec(v) + location; }
    vec4 map(const vec4 &v) const { return vec4(map(v.asVec3())); }
    // Applies t first, then this transform.
    BoneTransform map(const BoneTransform &t) const;

    static BoneTransform interpolate(const BoneTransform &a, const BoneTransform &b, float f);

    // The same transform as a unit dual quaternion real + ε·dual, as the skinning shaders take it.
    void toDualQuaternion(vec4 &real, vec4 &dual) const;
};

#endif
