/*
 * Holds a typed link to a light definition, with flags of its own.
 */
#ifndef TARVANE_CORE_WLD_FRAGMENTS_LIGHTFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_LIGHTFRAGMENT_H

#include "core/wld/WLDFragment.h"
#include "core/wld/fragments/LightDefFragment.h"

// A use of a light definition.
class LightFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x1C;

    LightFragment();
    ~LightFragment() override;
    bool unpack(WLDReader *reader) override;

    // Null when the reference names no fragment of this class's kind.
    LightDefFragment *def = nullptr;
    quint32 flags = 0;
};

#endif
