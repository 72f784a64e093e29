#ifndef TARVANE_CORE_WLD_FRAGMENTS_FRAGMENT34_H
#define TARVANE_CORE_WLD_FRAGMENTS_FRAGMENT34_H

#include "core/wld/WLDFragment.h"
#include "core/wld/fragments/SpellParticleDefFragment.h"

// A particle emitter. None of its values is understood yet, so they are kept
// as stored, named by position and type.
class Fragment34 : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x34;

    // The record "IIIIIIffIffffIff".
    struct Values
    {
        quint32 i0 = 0, i1 = 0, i2 = 0, i3 = 0, i4 = 0, i5 = 0;
        float f6 = 0.0f, f7 = 0.0f;
        quint32 i8 = 0;
        float f9 = 0.0f, f10 = 0.0f, f11 = 0.0f, f12 = 0.0f;
        quint32 i13 = 0;
        float f14 = 0.0f, f15 = 0.0f;
    };

    Fragment34();
    ~Fragment34() override;
    bool unpack(WLDReader *reader) override;

    quint32 header[4] = {0, 0, 0, 0};
    Values values;
    SpellParticleDefFragment *particleDef = nullptr;
};

#endif
