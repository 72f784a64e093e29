/*
 * Resolves uniform names to locations for a linked program and sends values through them. The
 * constructor marks each location as absent, locate overwrites the marks from the name table, and
 * the setters skip a location that is still negative. The glUniform calls write to the program in
 * use, so the located program must be current when a setter runs.
 */
#include "render/program/ProgramUniforms.h"

#include "render/ShaderSymbolInfo.h"

#include <GL/glew.h>

namespace {

// The null name ends the table for locate. An id is used as an index into m_locations, so it must
// stay below COUNT.
const ShaderSymbolInfo UNIFORM_NAMES[] = {
    {ProgramUniforms::MODELVIEW_MATRIX, "u_modelViewMatrix"},
    {ProgramUniforms::PROJECTION_MATRIX, "u_projectionMatrix"},
    {ProgramUniforms::AMBIENT_LIGHT, "u_ambientLight"},
    {ProgramUniforms::HAS_TEXTURE, "u_has_texture"},
    {ProgramUniforms::MATERIAL_TEXTURE, "u_material_texture"},
    {ProgramUniforms::MAP_MATERIAL_SLOTS, "u_mapMaterialSlots"},
    {ProgramUniforms::MATERIAL_SLOT_MAP, "u_materialSlotMap"},
    {ProgramUniforms::LIGHTING_MODE, "u_lightingMode"},
    {ProgramUniforms::FOG_START, "u_fogStart"},
    {ProgramUniforms::FOG_END, "u_fogEnd"},
    {ProgramUniforms::FOG_DENSITY, "u_fogDensity"},
    {ProgramUniforms::FOG_COLOR, "u_fogColor"},
    {ProgramUniforms::SLOT_BASE, "u_slotBase"},
    {ProgramUniforms::INSTANCE_COLORS, "u_instanceColors"},
    {0, nullptr}};

} // namespace

ProgramUniforms::ProgramUniforms()
{
    for (int &location : m_locations)
        location = -1;
}

void ProgramUniforms::locate(unsigned program)
{
    // A name that is not an active uniform of the program gives -1, the same mark the constructor
    // sets.
    for (const ShaderSymbolInfo *u = UNIFORM_NAMES; u->name; u++)
        m_locations[u->id] = glGetUniformLocation(program, u->name);
}

void ProgramUniforms::setMatrix(ID id, const matrix4 &m) const
{
    if (m_locations[id] >= 0)
        glUniformMatrix4fv(m_locations[id], 1, GL_FALSE, m.data());
}

void ProgramUniforms::setInt(ID id, int value) const
{
    if (m_locations[id] >= 0)
        glUniform1i(m_locations[id], value);
}

void ProgramUniforms::setFloat(ID id, float value) const
{
    if (m_locations[id] >= 0)
        glUniform1f(m_locations[id], value);
}

void ProgramUniforms::setVec4(ID id, vec4 value) const
{
    if (m_locations[id] >= 0)
        glUniform4f(m_locations[id], value.x, value.y, value.z, value.w);
}

void ProgramUniforms::setVec3Array(ID id, const float *values, int count) const
{
    if (m_locations[id] >= 0)
        glUniform3fv(m_locations[id], count, values);
}
