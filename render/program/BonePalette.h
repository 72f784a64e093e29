#ifndef TARVANE_RENDER_PROGRAM_BONEPALETTE_H
#define TARVANE_RENDER_PROGRAM_BONEPALETTE_H

#include "core/math/Vectors.h"

#include <memory>

class BoneTransform;

// The bone transforms of the mesh being drawn as the skinning code reads them: two vec4 per
// bone, its translation then its rotation quaternion, for every bone a vertex may name.
class BonePalette
{
public:
    static const int MAX_BONES = 256;

    BonePalette();

    // Bones from count on, and all of them without bones, are the identity.
    void set(const BoneTransform *bones, int count);
    const vec4 *data() const { return m_entries.get(); }
    // The transform of a bone below MAX_BONES.
    BoneTransform bone(int index) const;

private:
    std::unique_ptr<vec4[]> m_entries;
};

#endif
