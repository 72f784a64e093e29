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
    const GLsizeiptr size = GLsizeiptr(buffer->vertices.size()) * GLsizeiptr(sizeof(Vertex));
    glBindBuffer(GL_ARRAY_BUFFER, buffer->vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_STREAM_DRAW);
    auto *out = static_cast<Vertex *>(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
    if (out) {
        for (int i = 0; i < buffer->vertices.size(); i++) {
            const Vertex &v = buffer->vertices[i];
            Vertex skinned = v;
            if (v.bone >= 0 && v.bone < BonePalette::MAX_BONES)
                skinned.position = bones.bone(v.bone).map(v.position);
            out[i] = skinned;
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
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    GLsizeiptr(buffer->vertices.size()) * GLsizeiptr(sizeof(Vertex)),
                    buffer->vertices.constData());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
