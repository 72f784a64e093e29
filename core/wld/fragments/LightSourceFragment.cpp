/*
 * Reads the light reference first, then flags, position and radius, which follow it even when it
 * resolves to null.
 */
#include "core/wld/fragments/LightSourceFragment.h"

#include "core/wld/fragments/FragmentBody.h"

LightSourceFragment::LightSourceFragment() {}

LightSourceFragment::~LightSourceFragment() {}

bool LightSourceFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    if (body.readRef(&light)) {
        reader->unpackFields("Iffff", &flags, &position.x, &position.y, &position.z, &radius);
    }
    return true;
}
