#ifndef TARVANE_RENDER_PROGRAM_PROGRAMUNIFORMS_H
#define TARVANE_RENDER_PROGRAM_PROGRAMUNIFORMS_H

#include "core/math/Matrix4.h"
#include "core/math/Vectors.h"

// The uniforms the render programs' shaders may declare, found by name once linked. Setting
// one the linked program lacks does nothing, as the shaders declare different subsets.
class ProgramUniforms
{
public:
    enum ID
    {
        MODELVIEW_MATRIX,
        PROJECTION_MATRIX,
        AMBIENT_LIGHT,
        HAS_TEXTURE,
        MATERIAL_TEXTURE,
        MAP_MATERIAL_SLOTS,
        MATERIAL_SLOT_MAP,
        LIGHTING_MODE,
        FOG_START,
        FOG_END,
        FOG_DENSITY,
        FOG_COLOR,
        SLOT_BASE,
        INSTANCE_COLORS,
        COUNT
    };

    ProgramUniforms();

    void locate(unsigned program);

    void setMatrix(ID id, const matrix4 &m) const;
    void setInt(ID id, int value) const;
    void setFloat(ID id, float value) const;
    void setVec4(ID id, vec4 value) const;
    // count vec3 from packed floats.
    void setVec3Array(ID id, const float *values, int count) const;

private:
    int m_locations[COUNT];
};

#endif
