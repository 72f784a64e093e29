#ifndef TARVANE_EXPORT_GLTFFRAME_H
#define TARVANE_EXPORT_GLTFFRAME_H

#include "core/animation/BoneTransform.h"
#include "core/math/Matrix4.h"
#include "core/math/Vectors.h"

// The one conversion from the world's frame (right-handed, z up) to glTF's (right-handed,
// y up). It is the rotation by -90 degrees about x: (x, y, z) becomes (x, z, -y). Being a
// rotation, it keeps lengths, angles and handedness, so nothing is mirrored.
class GltfFrame
{
public:
    // How the conversion reads in the command's help.
    static const char *const DESCRIPTION;

    static vec3 position(const vec3 &v) { return vec3(v.x, v.z, -v.y); }
    // Rotations turn about the converted axis by the same angle.
    static vec4 rotation(const vec4 &q) { return vec4(q.x, q.z, -q.y, q.w); }
    // Scale factors only trade axes.
    static vec3 scale(const vec3 &s) { return vec3(s.x, s.z, s.y); }
    static BoneTransform transform(const BoneTransform &t);
    // The matrix of a converted transform, column-major as glTF stores it.
    static matrix4 matrix(const BoneTransform &t);
};

#endif
