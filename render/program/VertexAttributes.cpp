#include "render/program/VertexAttributes.h"

#include "render/BufferSegment.h"
#include "render/MeshBuffer.h"
#include "render/ShaderSymbolInfo.h"
#include "render/program/BufferOffset.h"

#include <GL/glew.h>

#include <cstddef>

namespace {

const ShaderSymbolInfo ATTRIBUTE_NAMES[] = {
    {VertexAttributes::POSITION, "a_position"},
    {VertexAttributes::NORMAL, "a_normal"},
    {VertexAttributes::TEX_COORDS, "a_texCoords"},
    {VertexAttributes::COLOR, "a_color"},
    {VertexAttributes::BONE_INDEX, "a_boneIndex"},
    {VertexAttributes::MODELVIEW_MATRIX, "a_modelViewMatrix"},
    {VertexAttributes::COLOR_BASE, "a_colorBase"},
    {0, nullptr}};

} // namespace

VertexAttributes::VertexAttributes()
{
    for (int &location : m_locations)
        location = -1;
}

void VertexAttributes::locate(unsigned program)
{
    for (const ShaderSymbolInfo *a = ATTRIBUTE_NAMES; a->name; a++)
        m_locations[a->id] = glGetAttribLocation(program, a->name);
}

void VertexAttributes::enable(ID id) const
{
    if (has(id))
        glEnableVertexAttribArray(location(id));
}

void VertexAttributes::disable(ID id) const
{
    if (has(id))
        glDisableVertexAttribArray(location(id));
}

void VertexAttributes::pointAtVertices(const MeshBuffer *buffer) const
{
    const void *base = nullptr;
    if (buffer->vertexBuffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, buffer->vertexBuffer);
    else
        base = buffer->vertices.constData();
    const GLsizei stride = sizeof(Vertex);
    if (has(POSITION))
        glVertexAttribPointer(location(POSITION), 3, GL_FLOAT, GL_FALSE, stride,
                              bufferOffset(base, offsetof(Vertex, position)));
    if (has(NORMAL))
        glVertexAttribPointer(location(NORMAL), 3, GL_FLOAT, GL_FALSE, stride,
                              bufferOffset(base, offsetof(Vertex, normal)));
    if (has(TEX_COORDS))
        glVertexAttribPointer(location(TEX_COORDS), 3, GL_FLOAT, GL_FALSE, stride,
                              bufferOffset(base, offsetof(Vertex, texCoords)));
    if (has(COLOR))
        glVertexAttribPointer(location(COLOR), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              bufferOffset(base, offsetof(Vertex, color)));
    if (has(BONE_INDEX))
        glVertexAttribPointer(location(BONE_INDEX), 1, GL_INT, GL_FALSE, stride,
                              bufferOffset(base, offsetof(Vertex, bone)));
    if (buffer->vertexBuffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void VertexAttributes::pointAtColors(const MeshBuffer *buffer, const BufferSegment *segments,
                                     int index, bool &bound) const
{
    if (!has(COLOR))
        return;
    const GLuint color = location(COLOR);
    if (segments && segments[index].count != 0) {
        if (!bound) {
            glEnableVertexAttribArray(color);
            bound = true;
        }
        glBindBuffer(GL_ARRAY_BUFFER, buffer->colorBuffer);
        glVertexAttribPointer(color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0,
                              bufferOffset(nullptr, segments[index].address()));
    } else if (segments) {
        if (bound) {
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glDisableVertexAttribArray(color);
            bound = false;
        }
    } else if (!bound) {
        glEnableVertexAttribArray(color);
        const void *base = nullptr;
        if (buffer->vertexBuffer != 0)
            glBindBuffer(GL_ARRAY_BUFFER, buffer->vertexBuffer);
        else
            base = buffer->vertices.constData();
        glVertexAttribPointer(color, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              bufferOffset(base, offsetof(Vertex, color)));
        bound = true;
    }
}
