/*
 * Reads flags, the sprite reference and one more word in stored order; a failed read leaves the
 * later fields at their defaults.
 */
#include "core/wld/fragments/SpellParticleDefFragment.h"

#include "core/wld/fragments/FragmentBody.h"

SpellParticleDefFragment::SpellParticleDefFragment() {}

SpellParticleDefFragment::~SpellParticleDefFragment() {}

bool SpellParticleDefFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    if (reader->unpackFields("I", &flags) && body.readRef(&sprite)) {
        reader->unpackFields("I", &param);
    }
    return true;
}
