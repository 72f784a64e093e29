/*
 * Redirects material slots to other materials, with an offset for each slot, in two parallel lists
 * that resize and clear keep equally long. Slots past the end read as themselves with offset 0.
 * fillTextureMap combines both lists with the material array.
 */
#include "render/MaterialMap.h"

#include "core/math/Vectors.h"
#include "render/Material.h"
#include "render/MaterialArray.h"

unsigned MaterialMap::mappingAt(unsigned i) const
{
    return i < count() ? m_mappings[int(i)] : i;
}

void MaterialMap::setMappingAt(unsigned i, unsigned m)
{
    // Setting never grows the lists, so resize must already cover i.
    Q_ASSERT(i < count());
    m_mappings[int(i)] = m;
}

unsigned MaterialMap::offsetAt(unsigned i) const
{
    return i < unsigned(m_offsets.size()) ? m_offsets[int(i)] : 0;
}

void MaterialMap::setOffsetAt(unsigned i, unsigned o)
{
    Q_ASSERT(i < unsigned(m_offsets.size()));
    m_offsets[int(i)] = o;
}

void MaterialMap::resize(unsigned n)
{
    unsigned old = count();
    m_mappings.resize(int(n));
    m_offsets.resize(int(n));
    // Only added slots are reset to map to themselves; existing ones keep their values.
    for (unsigned j = old; j < n; j++) {
        m_mappings[int(j)] = j;
        m_offsets[int(j)] = 0;
    }
}

void MaterialMap::clear()
{
    m_mappings.clear();
    m_offsets.clear();
}

void MaterialMap::fillTextureMap(MaterialArray *array, vec3 *out, unsigned n, unsigned first) const
{
    // Runs for every mesh drawn: the lists are read straight rather than through the
    // library's exported accessors.
    const unsigned mapped = count();
    const unsigned offset = unsigned(m_offsets.size());
    const unsigned known = array ? unsigned(array->materials().size()) : 0;
    Material *const *materials = array ? array->materials().constData() : nullptr;
    for (unsigned i = 0; i < n; i++) {
        const unsigned slot = first + i;
        const unsigned index = slot < mapped ? m_mappings[int(slot)] : slot;
        float z = float(slot < offset ? m_offsets[int(slot)] : 0u);
        const Material *material = index < known ? materials[index] : nullptr;
        // If slot 2 maps to 5 with offset 1 and material 5 has subTexture 7, z is 8. Without a
        // material the index itself is added, giving 6.
        z += float(material ? material->subTexture() : index);
        // Each image fills its layer: no scaling.
        out[i] = vec3(1.0f, 1.0f, z);
    }
}
