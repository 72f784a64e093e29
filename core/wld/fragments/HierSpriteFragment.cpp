/*
 * Reads a reference and a flag word, and accepts a body too short for them.
 */
#include "core/wld/fragments/HierSpriteFragment.h"

#include "core/wld/WLDReader.h"

HierSpriteFragment::HierSpriteFragment() {}

HierSpriteFragment::~HierSpriteFragment() {}

bool HierSpriteFragment::unpack(WLDReader *reader)
{
    reader->unpackFields("rI", &def, &flags);
    return true;
}
