/*
 * Reads a counted list of material references, keeping those that resolve to a material.
 */
#include "core/wld/fragments/MaterialPaletteFragment.h"

#include "core/wld/fragments/FragmentBody.h"

MaterialPaletteFragment::MaterialPaletteFragment() {}

MaterialPaletteFragment::~MaterialPaletteFragment() {}

bool MaterialPaletteFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    quint32 count = 0;
    if (!reader->unpackFields("II", &flags, &count)) {
        return true;
    }
    materials.reserve(int(body.available(count, 4)));
    for (quint32 i = 0; i < count; ++i) {
        MaterialDefFragment *material = nullptr;
        if (!body.readRef(&material)) {
            break;
        }
        // Dropped entries close the gap: of a material, a null and another material, the last
        // lands at position 1.
        if (material) {
            materials.append(material);
        }
    }
    return true;
}
