/*
 * Applies the header's conversions of positions and rotations to whole bone transforms, and holds
 * the help text about them.
 */
#include "export/GltfFrame.h"

const char *const GltfFrame::DESCRIPTION =
    "The files' frame has z up, glTF's has y up: every position and direction (x, y, z)\n"
    "is written as (x, z, -y), rotations turn about the axis converted alike, and a\n"
    "scale (sx, sy, sz) becomes (sx, sz, sy). This is a rotation, so nothing is mirrored.\n";

BoneTransform GltfFrame::transform(const BoneTransform &t)
{
    return BoneTransform(position(t.location), rotation(t.rotation));
}

matrix4 GltfFrame::matrix(const BoneTransform &t)
{
    const BoneTransform converted = transform(t);
    // The rotation acts first and the translation second, the order in which glTF composes a node.
    return matrix4::translate(converted.location) * matrix4::rotate(converted.rotation);
}
