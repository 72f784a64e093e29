/*
 * Holds the reference and flags of one use of a skeleton.
 */
#ifndef TARVANE_CORE_WLD_FRAGMENTS_HIERSPRITEFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_HIERSPRITEFRAGMENT_H

#include "core/wld/WLDFragment.h"

// A use of a skeleton.
class HierSpriteFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x11;

    HierSpriteFragment();
    ~HierSpriteFragment() override;
    bool unpack(WLDReader *reader) override;

    // Not checked for its kind, so test it before casting.
    WLDFragment *def = nullptr;
    quint32 flags = 0;
};

#endif
