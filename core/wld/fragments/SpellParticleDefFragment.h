/*
 * Ties particles to a sprite through a pointer that starts null and that the destructor does not
 * delete; flags and param are kept as stored, without being interpreted here.
 */
#ifndef TARVANE_CORE_WLD_FRAGMENTS_SPELLPARTICLEDEFFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_SPELLPARTICLEDEFFRAGMENT_H

#include "core/wld/WLDFragment.h"
#include "core/wld/fragments/SpriteFragment.h"

// The sprite of a spell effect's particles.
class SpellParticleDefFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x26;

    SpellParticleDefFragment();
    ~SpellParticleDefFragment() override;
    bool unpack(WLDReader *reader) override;

    quint32 flags = 0;
    SpriteFragment *sprite = nullptr;
    quint32 param = 0;
};

#endif
