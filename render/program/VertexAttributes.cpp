/*
 * Finds the attribute locations of a linked program and points them at a mesh buffer's vertices.
 * pointAtVertices sets the pointers for the fields in VERTEX_FIELDS, and pointAtColors moves the
 * colour source from one object of a batch to the next. Both use pointAt, which gives GL offsets
 * or addresses depending on whether the mesh has a vertex buffer object. locate must have run
 * before, since attributes without a location are skipped.
 */
#include "render/program/VertexAttributes.h"

#include "render/BufferSegment.h"
#include "render/MeshBuffer.h"
#include "render/ShaderSymbolInfo.h"
#include "render/VertexLayout.h"
#include "render/program/BufferOffset.h"

#include <GL/glew.h>

#include <cstddef>

namespace {

const ShaderSymbolInfo ATTRIBUTE_NAMES[] = {
    {VertexAttributes::POSITION, "a_position"},
    {VertexAttributes::TEX_COORDS, "a_texCoords"},
    {VertexAttributes::COLOR, "a_color"},
    {VertexAttributes::BONE_INDEX, "a_boneIndex"},
    {VertexAttributes::MODELVIEW_MATRIX, "a_modelViewMatrix"},
    {VertexAttributes::COLOR_BASE, "a_colorBase"},
    {0, nullptr}};

// Where each attribute read from the vertices lies in a Vertex in main memory and in a vertex
// buffer object, and what it holds.
struct VertexField
{
    VertexAttributes::ID id;
    GLint components;
    GLenum type;
    GLboolean normalized;
    size_t memoryOffset;
    size_t bufferOffset;
};

// Colour bytes are normalized, so 255 reaches the shader as 1.0, while a bone index keeps its
// value as a float. The matrix and the colour base have no entry, as they are read per instance
// and not from the vertices.
const VertexField VERTEX_FIELDS[] = {{VertexAttributes::POSITION, 3, GL_FLOAT, GL_FALSE,
                                      offsetof(Vertex, position), VertexLayout::POSITION_OFFSET},
                                     {VertexAttributes::TEX_COORDS, 3, GL_FLOAT, GL_FALSE,
                                      offsetof(Vertex, texCoords), VertexLayout::TEX_COORDS_OFFSET},
                                     {VertexAttributes::COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE,
                                      offsetof(Vertex, color), VertexLayout::COLOR_OFFSET},
                                     {VertexAttributes::BONE_INDEX, 1, GL_INT, GL_FALSE,
                                      offsetof(Vertex, bone), VertexLayout::BONE_OFFSET}};

// An ID without an entry, such as COLOR_BASE, gets the position field.
const VertexField &fieldOf(VertexAttributes::ID id)
{
    for (const VertexField &field : VERTEX_FIELDS) {
        if (field.id == id)
            return field;
    }
    return VERTEX_FIELDS[0];
}

// With the buffer's vertex buffer object bound when it has one.
void pointAt(GLuint location, const MeshBuffer *buffer, const VertexField &field)
{
    // GL takes the last argument as an offset while a buffer is bound to GL_ARRAY_BUFFER and as an
    // address while none is, so the binding must match the branch taken.
    if (buffer->vertexBuffer != 0)
        glVertexAttribPointer(location, field.components, field.type, field.normalized,
                              GLsizei(buffer->vertexLayout.stride()),
                              bufferOffset(nullptr, field.bufferOffset));
    else
        glVertexAttribPointer(location, field.components, field.type, field.normalized,
                              sizeof(Vertex),
                              bufferOffset(buffer->vertices.constData(), field.memoryOffset));
}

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
    const bool inBuffer = buffer->vertexBuffer != 0;
    if (inBuffer)
        glBindBuffer(GL_ARRAY_BUFFER, buffer->vertexBuffer);
    for (const VertexField &field : VERTEX_FIELDS) {
        if (!has(field.id))
            continue;
        if (inBuffer && field.id == BONE_INDEX && !buffer->vertexLayout.hasBones()) {
            // Every vertex has bone 0, which the buffer object leaves out.
            glDisableVertexAttribArray(location(field.id));
            // While the array is disabled, the shader reads this constant for each vertex.
            glVertexAttrib1f(location(field.id), 0.0f);
        } else {
            pointAt(location(field.id), buffer, field);
        }
    }
    // The pointers set above remember their buffer. Leaving it bound would turn a later main
    // memory address into an offset.
    if (inBuffer)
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
        // Each object has its own segment, so the pointer is set again for each one, even when the
        // array is already enabled.
        glBindBuffer(GL_ARRAY_BUFFER, buffer->colorBuffer);
        glVertexAttribPointer(color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0,
                              bufferOffset(nullptr, segments[index].address()));
    } else if (segments) {
        // An object without colours in a batch that has segments: the array is switched off once
        // and stays off until a segment with colours comes.
        if (bound) {
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glDisableVertexAttribArray(color);
            bound = false;
        }
    } else if (!bound) {
        // Without segments one pointer serves the whole batch, so it is set for the first object
        // and bound skips it for the rest.
        glEnableVertexAttribArray(color);
        if (buffer->vertexBuffer != 0)
            glBindBuffer(GL_ARRAY_BUFFER, buffer->vertexBuffer);
        pointAt(color, buffer, fieldOf(COLOR));
        bound = true;
    }
}
