/*
 * Reads the drawing values, the sprite reference and a last float in stored order, each step only
 * if the one before succeeded.
 */
#include "core/wld/fragments/MaterialDefFragment.h"

#include "core/wld/fragments/FragmentBody.h"

MaterialDefFragment::MaterialDefFragment() {}

MaterialDefFragment::~MaterialDefFragment() {}

bool MaterialDefFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    if (reader->unpackFields("IIIff", &flags, &renderMode, &param1, &param2, &param3) &&
        body.readRef(&sprite)) {
        reader->unpackFields("f", &param4);
    }
    return true;
}
