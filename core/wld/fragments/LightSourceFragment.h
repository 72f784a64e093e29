/*
 * Places a light in space, reaching its colour through two links: light, then that fragment's def.
 */
#ifndef TARVANE_CORE_WLD_FRAGMENTS_LIGHTSOURCEFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_LIGHTSOURCEFRAGMENT_H

#include "core/math/Vectors.h"
#include "core/wld/WLDFragment.h"
#include "core/wld/fragments/LightFragment.h"

// A placed point light.
class LightSourceFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x28;

    LightSourceFragment();
    ~LightSourceFragment() override;
    bool unpack(WLDReader *reader) override;

    // Null for a reference of another kind, while the position may still be filled.
    LightFragment *light = nullptr;
    quint32 flags = 0;
    vec3 position;
    float radius = 0.0f;
};

#endif
