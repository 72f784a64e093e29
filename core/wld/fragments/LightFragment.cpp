/*
 * Reads the definition reference, then the flags, which are read even if the reference gives null.
 */
#include "core/wld/fragments/LightFragment.h"

#include "core/wld/fragments/FragmentBody.h"

LightFragment::LightFragment() {}

LightFragment::~LightFragment() {}

bool LightFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    if (body.readRef(&def)) {
        reader->unpackFields("I", &flags);
    }
    return true;
}
