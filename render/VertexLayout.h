#ifndef TARVANE_RENDER_VERTEXLAYOUT_H
#define TARVANE_RENDER_VERTEXLAYOUT_H

#include "render/Vertex.h"

// How a vertex buffer object holds a mesh buffer's vertices: only what the shaders read, the
// position, the texture coordinates with their layer and the colour (28 bytes), and the bone
// after them for a buffer in which a vertex has a bone other than 0 (32 bytes). The lists in
// main memory keep the whole Vertex, which export and skinning on the CPU read.
class VertexLayout
{
public:
    static constexpr unsigned POSITION_OFFSET = 0;
    static constexpr unsigned TEX_COORDS_OFFSET = 12;
    static constexpr unsigned COLOR_OFFSET = 24;
    static constexpr unsigned BONE_OFFSET = 28;

    static VertexLayout of(const Vertex *vertices, unsigned count);

    bool hasBones() const { return m_bones; }
    unsigned stride() const { return m_bones ? 32u : 28u; }
    // Writes count vertices, stride() bytes each.
    void pack(const Vertex *vertices, unsigned count, char *out) const;

private:
    bool m_bones = false;
};

#endif
