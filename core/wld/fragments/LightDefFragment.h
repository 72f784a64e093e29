/*
 * Holds colour and level in the same fields for coloured and grey lights, so users need not know
 * the stored layout.
 */
#ifndef TARVANE_CORE_WLD_FRAGMENTS_LIGHTDEFFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_LIGHTDEFFRAGMENT_H

#include "core/math/Vectors.h"
#include "core/wld/WLDFragment.h"

// The colour and level of a light.
class LightDefFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x1B;
    static constexpr quint32 HAS_COLOR = 0x10;
    static constexpr quint32 HAS_PARAM = 0x8;

    LightDefFragment();
    ~LightDefFragment() override;
    bool unpack(WLDReader *reader) override;

    quint32 flags = 0;
    quint32 param1 = 0;
    // Read only when HAS_COLOR and HAS_PARAM are both set.
    quint32 param = 0;
    float level = 0.0f;
    vec3 color;
};

#endif
