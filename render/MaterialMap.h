#ifndef TARVANE_RENDER_MATERIALMAP_H
#define TARVANE_RENDER_MATERIALMAP_H

#include <QVarLengthArray>

#include <cstdint>

class MaterialArray;
struct vec3;

// Redirects the material slots of a mesh to other materials (skins) and adds a layer offset
// per slot (animated textures). Up to 32 slots live without heap allocation.
class MaterialMap
{
public:
    MaterialMap() = default;

    unsigned count() const { return unsigned(m_mappings.size()); }
    uint32_t *mappings() { return m_mappings.data(); }
    const uint32_t *mappings() const { return m_mappings.data(); }
    uint32_t *offsets() { return m_offsets.data(); }
    const uint32_t *offsets() const { return m_offsets.data(); }

    // Identity beyond the end.
    unsigned mappingAt(unsigned i) const;
    // i must be below count().
    void setMappingAt(unsigned i, unsigned m);
    // 0 beyond the end.
    unsigned offsetAt(unsigned i) const;
    void setOffsetAt(unsigned i, unsigned o);

    // New slots map to themselves with no offset.
    void resize(unsigned n);
    void clear();

    // Fills the entries (u scale, v scale, layer + 1) of the n slots from first on for the
    // vertex shader.
    void fillTextureMap(MaterialArray *array, vec3 *out, unsigned n, unsigned first = 0) const;

private:
    QVarLengthArray<uint32_t, 32> m_mappings;
    QVarLengthArray<uint32_t, 32> m_offsets;
};

#endif
