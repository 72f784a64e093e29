/*
 * Holds two parallel lists, a material index and a layer offset per slot, which resize() and
 * clear() keep equally long. fillTextureMap() combines them with the materials' layers.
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
    // The check disappears in release builds, so callers must keep i in range.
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
    // QVarLengthArray leaves new integers uninitialised, so they are set here; shrinking skips the
    // loop.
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
    for (unsigned i = 0; i < n; i++) {
        unsigned index = mappingAt(first + i);
        float z = float(offsetAt(first + i));
        Material *material = array ? array->material(index) : nullptr;
        // A slot mapped to a material with subTexture() 9 and an offset of 3 gives z = 12.
        z += float(material ? material->subTexture() : index);
        // Each image fills its layer: no scaling.
        out[i] = vec3(1.0f, 1.0f, z);
    }
}
