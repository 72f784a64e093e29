/*
 * Reads the definition reference and then flags, which stays 0 if the reference cannot be read;
 * the result is true either way.
 */
#include "core/wld/fragments/SpellParticleFragment.h"

#include "core/wld/fragments/FragmentBody.h"

SpellParticleFragment::SpellParticleFragment() {}

SpellParticleFragment::~SpellParticleFragment() {}

bool SpellParticleFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    if (body.readRef(&def)) {
        reader->unpackFields("I", &flags);
    }
    return true;
}
