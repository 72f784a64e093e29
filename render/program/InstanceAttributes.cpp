/*
 * Feeds an instanced draw its matrices and colour bases. bind() interleaves them in main memory,
 * streams them into one buffer and points the attributes at it; if an instance has a colour base,
 * the colour buffer is also made readable as a buffer texture. unbind() belongs after the draw.
 * The GL objects are created on first use and kept for later calls, so the destructor needs the
 * context current.
 */
#include "render/program/InstanceAttributes.h"

#include "render/program/BufferOffset.h"
#include "render/program/ProgramUniforms.h"

#include <GL/glew.h>

#include <cstring>

namespace {

// One instance: its model-view matrix by columns, then its colour base.
const int MATRIX_BYTES = 16 * sizeof(float);
// 64 + 4 = 68 bytes, so instance 2 starts at byte 136.
const int STRIDE = MATRIX_BYTES + sizeof(int32_t);
const int COLOR_TEXTURE_UNIT = 1;

} // namespace

InstanceAttributes::~InstanceAttributes()
{
    if (m_buffer != 0)
        glDeleteBuffers(1, &m_buffer);
    if (m_colorTexture != 0)
        glDeleteTextures(1, &m_colorTexture);
}

void InstanceAttributes::bind(const matrix4 *matrices, const int32_t *colorBases, unsigned count,
                              unsigned matrixAttribute, unsigned colorBaseAttribute,
                              unsigned colorBuffer, const ProgramUniforms &uniforms)
{
    m_data.resize(int(count) * STRIDE);
    unsigned char *out = m_data.data();
    bool colors = false;
    for (unsigned j = 0; j < count; j++, out += STRIDE) {
        const int32_t base = colorBases ? colorBases[j] : VERTEX_COLORS;
        // One base of 0 or more is enough to need the colour texture below.
        colors = colors || base >= 0;
        std::memcpy(out, matrices[j].data(), MATRIX_BYTES);
        std::memcpy(out + MATRIX_BYTES, &base, sizeof(base));
    }
    if (m_buffer == 0)
        glGenBuffers(1, &m_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    // Replaces the storage on every call, so data that an earlier draw may still be reading is not
    // overwritten.
    glBufferData(GL_ARRAY_BUFFER, m_data.size(), m_data.constData(), GL_STREAM_DRAW);
    // A matrix attribute takes four consecutive locations, one per column, here at bytes 0, 16, 32
    // and 48.
    for (GLuint column = 0; column < 4; column++) {
        glEnableVertexAttribArray(matrixAttribute + column);
        glVertexAttribPointer(matrixAttribute + column, 4, GL_FLOAT, GL_FALSE, STRIDE,
                              bufferOffset(nullptr, column * 4 * sizeof(float)));
        glVertexAttribDivisor(matrixAttribute + column, 1);
    }
    glEnableVertexAttribArray(colorBaseAttribute);
    // The integer variant hands the base to the shader unconverted; glVertexAttribPointer would
    // turn it into a float.
    glVertexAttribIPointer(colorBaseAttribute, 1, GL_INT, STRIDE,
                           bufferOffset(nullptr, MATRIX_BYTES));
    glVertexAttribDivisor(colorBaseAttribute, 1);
    // The attributes have already recorded their buffer, so unbinding it does not affect them.
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    if (colors && colorBuffer != 0) {
        if (m_colorTexture == 0)
            glGenTextures(1, &m_colorTexture);
        glActiveTexture(GL_TEXTURE0 + COLOR_TEXTURE_UNIT);
        glBindTexture(GL_TEXTURE_BUFFER, m_colorTexture);
        // The texture refers to the buffer's storage and copies nothing, so it is attached again
        // only when the name differs.
        if (m_colorTextureSource != colorBuffer) {
            glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA8, colorBuffer);
            m_colorTextureSource = colorBuffer;
        }
        // Later texture binds then land on unit 0 and not on the colour unit.
        glActiveTexture(GL_TEXTURE0);
    }
    // Never the material's unit, even unread: two kinds of sampler on one unit fail the draw.
    uniforms.setInt(ProgramUniforms::INSTANCE_COLORS, COLOR_TEXTURE_UNIT);
}

void InstanceAttributes::unbind(unsigned matrixAttribute, unsigned colorBaseAttribute)
{
    for (GLuint column = 0; column < 4; column++) {
        // Divisors belong to the attribute location, not to the program: left at 1, a per-vertex
        // array at this location would advance once per instance.
        glVertexAttribDivisor(matrixAttribute + column, 0);
        glDisableVertexAttribArray(matrixAttribute + column);
    }
    glVertexAttribDivisor(colorBaseAttribute, 0);
    glDisableVertexAttribArray(colorBaseAttribute);
}
