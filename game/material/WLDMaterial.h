#ifndef TARVANE_GAME_MATERIAL_WLDMATERIAL_H
#define TARVANE_GAME_MATERIAL_WLDMATERIAL_H

#include <cstdint>

class Material;
class MaterialDefFragment;

// One material definition and the render material exported from it.
class WLDMaterial
{
public:
    static constexpr uint32_t INVALID_INDEX = 0xFFFFFFFFu;

    WLDMaterial() = default;

    MaterialDefFragment *def() const { return m_def; }
    // Ignores a definition that another material already took; a second definition replaces
    // the first with a warning.
    void setDef(MaterialDefFragment *def);
    // Owned by the array it was exported to, not by this material.
    Material *material() const { return m_material; }
    void setMaterial(Material *material) { m_material = material; }
    uint32_t index() const { return m_index; }
    void setIndex(uint32_t index) { m_index = index; }

    bool isValid() const { return m_def && m_index != INVALID_INDEX; }

private:
    MaterialDefFragment *m_def = nullptr;
    Material *m_material = nullptr;
    uint32_t m_index = INVALID_INDEX;
};

#endif
