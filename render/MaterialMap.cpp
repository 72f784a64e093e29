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

void MaterialMap::fillTextureMap(MaterialArray *array, vec3 *out, unsigned n) const
{
    for (unsigned i = 0; i < n; i++) {
        unsigned index = mappingAt(i);
        float z = float(offsetAt(i));
        float su = 1.0f;
        float sv = 1.0f;
        Material *material = array ? array->material(index) : nullptr;
        if (material) {
            // Before the array's layer size is known there is nothing to scale against.
            if (array->maxWidth() > 0)
                su = float(material->width()) / float(array->maxWidth());
            if (array->maxHeight() > 0)
                sv = float(material->height()) / float(array->maxHeight());
            z += float(material->subTexture());
        } else {
            z += float(index);
        }
        out[i] = vec3(su, sv, z);
    }
}
