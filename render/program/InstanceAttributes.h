#ifndef TARVANE_RENDER_PROGRAM_INSTANCEATTRIBUTES_H
#define TARVANE_RENDER_PROGRAM_INSTANCEATTRIBUTES_H

#include "core/math/Matrix4.h"

#include <QVector>

#include <cstdint>

class ProgramUniforms;

// What an instanced draw reads per instance: its model-view matrix and its colour base, from
// one stream buffer; and, for instances with colours of their own, the mesh's colour buffer
// as a buffer texture.
class InstanceAttributes
{
public:
    // A colour base for the vertices' own colours.
    static constexpr int32_t VERTEX_COLORS = -1;

    InstanceAttributes() = default;
    ~InstanceAttributes();
    InstanceAttributes(const InstanceAttributes &) = delete;
    InstanceAttributes &operator=(const InstanceAttributes &) = delete;

    // Instance j is placed by matrices[j] and coloured from colorBases[j], all VERTEX_COLORS
    // when colorBases is null. The matrix takes the four attributes from matrixAttribute on.
    void bind(const matrix4 *matrices, const int32_t *colorBases, unsigned count,
              unsigned matrixAttribute, unsigned colorBaseAttribute, unsigned colorBuffer,
              const ProgramUniforms &uniforms);
    // The divisors belong to the attribute slots, which the other programs use too.
    static void unbind(unsigned matrixAttribute, unsigned colorBaseAttribute);
    // A colour buffer freed since may come back under the same name.
    void forgetColorSource() { m_colorTextureSource = 0; }

private:
    unsigned m_buffer = 0;
    QVector<unsigned char> m_data;
    unsigned m_colorTexture = 0;
    // The colour buffer attached to the colour texture; 0 when it must be again.
    unsigned m_colorTextureSource = 0;
};

#endif
