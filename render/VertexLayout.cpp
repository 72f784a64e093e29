/*
 * Settles from a buffer's vertices whether they need a bone field, then packs them at the stride
 * that follows from it.
 */
#include "render/VertexLayout.h"

#include <cstring>

VertexLayout VertexLayout::of(const Vertex *vertices, unsigned count)
{
    VertexLayout layout;
    // Stops at the first bone other than 0; an empty buffer keeps the 28-byte form.
    for (unsigned i = 0; i < count && !layout.m_bones; i++)
        layout.m_bones = vertices[i].bone != 0;
    return layout;
}

void VertexLayout::pack(const Vertex *vertices, unsigned count, char *out) const
{
    const unsigned step = stride();
    for (unsigned i = 0; i < count; i++, out += step) {
        const Vertex &v = vertices[i];
        std::memcpy(out + POSITION_OFFSET, &v.position, sizeof(v.position));
        std::memcpy(out + TEX_COORDS_OFFSET, &v.texCoords, sizeof(v.texCoords));
        std::memcpy(out + COLOR_OFFSET, &v.color, sizeof(v.color));
        // At a stride of 28 this offset is already the next vertex's position.
        if (m_bones)
            std::memcpy(out + BONE_OFFSET, &v.bone, sizeof(v.bone));
    }
}
