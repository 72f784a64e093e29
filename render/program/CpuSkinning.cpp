/*
 * Overwrites a mesh's vertex buffer object with posed positions for a draw, and afterwards with
 * the bind pose. Both passes start from the vertices in main memory, which stay unchanged, so
 * poses never accumulate.
 */
#include "render/program/CpuSkinning.h"

#include "core/animation/BoneTransform.h"
#include "render/MeshBuffer.h"
#include "render/program/BonePalette.h"

#include <GL/glew.h>

namespace {

bool skinnable(const MeshBuffer *buffer)
{
    return buffer->vertexBuffer != 0 && !buffer->vertices.isEmpty();
}

} // namespace

void CpuSkinning::skin(const MeshBuffer *buffer, const BonePalette &bones)
{
    if (!skinnable(buffer))
        return;
    const VertexLayout &layout = buffer->vertexLayout;
    const unsigned count = unsigned(buffer->vertices.size());
    glBindBuffer(GL_ARRAY_BUFFER, buffer->vertexBuffer);
    // Null data gives the buffer fresh storage, so that the map need not wait for earlier draws
    // still reading the old one.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count) * GLsizeiptr(layout.stride()), nullptr,
                 GL_STREAM_DRAW);
    auto *out = static_cast<char *>(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
    if (out) {
        for (unsigned i = 0; i < count; i++) {
            Vertex skinned = buffer->vertices[int(i)];
            // The palette does not check its index, so a vertex with a bone outside it keeps its
            // bind position.
            if (skinned.bone >= 0 && skinned.bone < BonePalette::MAX_BONES)
                skinned.position = bones.bone(skinned.bone).map(skinned.position);
            // At a stride of 32, vertex 3 goes to byte 96.
            layout.pack(&skinned, 1, out + size_t(i) * layout.stride());
        }
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CpuSkinning::restore(const MeshBuffer *buffer)
{
    if (!skinnable(buffer))
        return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer->vertexBuffer);
    // Reuses the storage from skin(), which has the same size because count and layout are the
    // same.
    auto *out = static_cast<char *>(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
    if (out) {
        buffer->vertexLayout.pack(buffer->vertices.constData(), unsigned(buffer->vertices.size()),
                                  out);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
