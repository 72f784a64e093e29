/*
 * Reads the sprite definition reference, then the flags word that follows it; a short body still
 * yields true.
 */
#include "core/wld/fragments/SpriteFragment.h"

#include "core/wld/fragments/FragmentBody.h"

SpriteFragment::SpriteFragment() {}

SpriteFragment::~SpriteFragment() {}

bool SpriteFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    if (body.readRef(&def)) {
        reader->unpackFields("I", &flags);
    }
    return true;
}
