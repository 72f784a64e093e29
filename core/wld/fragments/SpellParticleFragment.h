/*
 * Lets several uses point at one particle definition, each with its own flags; def is null until
 * unpack sets it, and the destructor does not delete it.
 */
#ifndef TARVANE_CORE_WLD_FRAGMENTS_SPELLPARTICLEFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_SPELLPARTICLEFRAGMENT_H

#include "core/wld/WLDFragment.h"
#include "core/wld/fragments/SpellParticleDefFragment.h"

// A use of a spell particle definition.
class SpellParticleFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x27;

    SpellParticleFragment();
    ~SpellParticleFragment() override;
    bool unpack(WLDReader *reader) override;

    SpellParticleDefFragment *def = nullptr;
    quint32 flags = 0;
};

#endif
