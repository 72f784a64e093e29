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

// Where each attribute read from the vertices lies in a Vertex, and what it holds.
struct VertexField
{
    VertexAttributes::ID id;
    GLint components;
    GLenum type;
    GLboolean normalized;
    size_t offset;
};

const VertexField VERTEX_FIELDS[] = {
    {VertexAttributes::POSITION, 3, GL_FLOAT, GL_FALSE, offsetof(Vertex, position)},
    {VertexAttributes::NORMAL, 3, GL_FLOAT, GL_FALSE, offsetof(Vertex, normal)},
    {VertexAttributes::TEX_COORDS, 3, GL_FLOAT, GL_FALSE, offsetof(Vertex, texCoords)},
    {VertexAttributes::COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, color)},
    {VertexAttributes::BONE_INDEX, 1, GL_INT, GL_FALSE, offsetof(Vertex, bone)}};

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
    for (const VertexField &field : VERTEX_FIELDS) {
        if (has(field.id))
            glVertexAttribPointer(location(field.id), field.components, field.type,
                                  field.normalized, sizeof(Vertex),
                                  bufferOffset(base, field.offset));
    }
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
