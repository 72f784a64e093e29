/*
 * Composes and blends rigid transforms and converts them to dual quaternions, treating rotation
 * and translation separately.
 */
#include "core/animation/BoneTransform.h"

BoneTransform BoneTransform::map(const BoneTransform &t) const
{
    return BoneTransform(location + rotation.rotatedVec(t.location),
                         vec4::multiply(rotation, t.rotation));
}

BoneTransform BoneTransform::interpolate(const BoneTransform &a, const BoneTransform &b, float f)
{
    return BoneTransform(a.location * (1.0f - f) + b.location * f,
                         vec4::slerp(a.rotation, b.rotation, f));
}

void BoneTransform::toDualQuaternion(vec4 &real, vec4 &dual) const
{
    const vec4 &q = rotation;
    const vec3 &t = location;
    real = q;
    // Half the quaternion product of the translation, taken with w 0, and the rotation; for the
    // identity rotation it is (t / 2, 0).
    dual.x = 0.5f * (q.w * t.x + t.y * q.z - t.z * q.y);
    dual.y = 0.5f * (q.w * t.y + t.z * q.x - t.x * q.z);
    dual.z = 0.5f * (q.w * t.z + t.x * q.y - t.y * q.x);
    dual.w = -0.5f * (t.x * q.x + t.y * q.y + t.z * q.z);
}
