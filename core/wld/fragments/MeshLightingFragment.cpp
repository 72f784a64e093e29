/*
 * Reads the lighting definition reference first and the flags only if that read succeeds; a short
 * body still returns true.
 */
#include "core/wld/fragments/MeshLightingFragment.h"

#include "core/wld/fragments/FragmentBody.h"

MeshLightingFragment::MeshLightingFragment() {}

MeshLightingFragment::~MeshLightingFragment() {}

bool MeshLightingFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    if (body.readRef(&def)) {
        reader->unpackFields("I", &flags);
    }
    return true;
}
