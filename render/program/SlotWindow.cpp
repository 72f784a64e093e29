/*
 * Keeps the shader's slot table in step with the window of slots being drawn. setMap stores the
 * map and loads window 0; windowOf then tells which window a slot needs, and select loads it.
 */
#include "render/program/SlotWindow.h"

#include "core/math/Vectors.h"
#include "render/MaterialArray.h"
#include "render/program/ProgramUniforms.h"

#include <algorithm>
#include <cstring>

void SlotWindow::setMap(MaterialArray *array, const MaterialMap *map,
                        const ProgramUniforms &uniforms)
{
    if (!map || map->count() == 0) {
        m_mapping = false;
        m_map.clear();
        m_array = nullptr;
        uniforms.setInt(ProgramUniforms::MAP_MATERIAL_SLOTS, 0);
        return;
    }
    m_map = *map;
    m_array = array;
    m_mapping = true;
    // No window is -1, so the select below cannot return early and keep entries of the previous
    // map.
    m_window = -1;
    select(0, uniforms);
    uniforms.setInt(ProgramUniforms::MAP_MATERIAL_SLOTS, 1);
}

Material *SlotWindow::mapped(MaterialArray *array, unsigned slot, Material *own) const
{
    if (!m_mapping)
        return own;
    Material *material = array->material(m_map.mappingAt(slot));
    return material ? material : own;
}

int SlotWindow::windowOf(unsigned slot) const
{
    return m_mapping ? int(slot / unsigned(SIZE)) : 0;
}

void SlotWindow::select(int window, const ProgramUniforms &uniforms)
{
    if (!m_mapping || window == m_window)
        return;
    const unsigned first = unsigned(window) * SIZE;
    vec3 entries[SIZE];
    m_map.fillTextureMap(m_array, entries, SIZE, first);
    float values[SIZE * 3];
    // Before the first upload all entries are sent. Later the count is one past the last entry
    // that differs: with changes in entries 0 and 4, five are sent.
    int changed = m_tableKnown ? 0 : SIZE;
    for (int i = 0; i < SIZE; i++) {
        values[i * 3 + 0] = entries[i].x;
        values[i * 3 + 1] = entries[i].y;
        values[i * 3 + 2] = entries[i].z;
        if (std::memcmp(values + i * 3, m_table + i * 3, 3 * sizeof(float)) != 0)
            changed = std::max(changed, i + 1);
    }
    if (changed > 0) {
        uniforms.setVec3Array(ProgramUniforms::MATERIAL_SLOT_MAP, values, changed);
        std::memcpy(m_table, values, size_t(changed) * 3 * sizeof(float));
        m_tableKnown = true;
    }
    // Slot 300 lies in window 1, whose base is 256, so its table entry is 44.
    uniforms.setInt(ProgramUniforms::SLOT_BASE, int(first));
    m_window = window;
}
