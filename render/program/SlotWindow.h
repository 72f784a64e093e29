#ifndef TARVANE_RENDER_PROGRAM_SLOTWINDOW_H
#define TARVANE_RENDER_PROGRAM_SLOTWINDOW_H

#include "render/MaterialMap.h"

class Material;
class MaterialArray;
class ProgramUniforms;

// The material slot map of the meshes being drawn. The vertex stage's slot table holds SIZE
// entries, so a mesh with more slots is drawn one window of SIZE slots at a time, the table
// holding the window of the group being drawn.
class SlotWindow
{
public:
    static const int SIZE = 256;

    // Maps the slots of array through map and uploads its first window; an empty or null map
    // maps no slot.
    void setMap(MaterialArray *array, const MaterialMap *map, const ProgramUniforms &uniforms);
    bool mapping() const { return m_mapping; }
    // The material the slot maps to, or own when it maps to none.
    Material *mapped(MaterialArray *array, unsigned slot, Material *own) const;
    // The window that holds the slot; 0 when no slot is mapped.
    int windowOf(unsigned slot) const;
    // Uploads the window's entries unless they are the ones in the table.
    void select(int window, const ProgramUniforms &uniforms);

private:
    MaterialMap m_map;
    MaterialArray *m_array = nullptr;
    bool m_mapping = false;
    int m_window = -1;
    // The table as last uploaded: meshes of one array differ in their first few slots only,
    // and only the entries up to the last one that changed are sent again.
    float m_table[SIZE * 3] = {};
    bool m_tableKnown = false;
};

#endif
