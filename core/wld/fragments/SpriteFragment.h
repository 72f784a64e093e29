/*
 * Points to a sprite definition and adds flags for this use; def may be null, and the destructor
 * leaves the definition alone.
 */
#ifndef TARVANE_CORE_WLD_FRAGMENTS_SPRITEFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_SPRITEFRAGMENT_H

#include "core/wld/WLDFragment.h"
#include "core/wld/fragments/SpriteDefFragment.h"

// A use of a sprite definition.
class SpriteFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x05;

    SpriteFragment();
    ~SpriteFragment() override;
    bool unpack(WLDReader *reader) override;

    SpriteDefFragment *def = nullptr;
    quint32 flags = 0;
};

#endif
