/*
 * Keeps a table of fixed size, translation at 2i and rotation at 2i + 1, which set() rewrites in
 * full so that no bone of an earlier mesh lingers.
 */
#include "render/program/BonePalette.h"

#include "core/animation/BoneTransform.h"

BonePalette::BonePalette() : m_entries(new vec4[2 * MAX_BONES])
{
    set(nullptr, 0);
}

void BonePalette::set(const BoneTransform *bones, int count)
{
    for (int i = 0; i < MAX_BONES; i++) {
        // With a count of 3, bones 3 to 255 become the identity.
        if (bones && i < count) {
            const BoneTransform &bone = bones[i];
            m_entries[2 * i] = vec4(bone.location.x, bone.location.y, bone.location.z, 1.0f);
            m_entries[2 * i + 1] = bone.rotation;
        } else {
            m_entries[2 * i] = vec4(0.0f, 0.0f, 0.0f, 1.0f);
            m_entries[2 * i + 1] = vec4(0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
}

BoneTransform BonePalette::bone(int index) const
{
    return BoneTransform(m_entries[2 * index].asVec3(), m_entries[2 * index + 1]);
}
