/*
 * Holds the values of one material and a typed link to the sprite it draws.
 */
#ifndef TARVANE_CORE_WLD_FRAGMENTS_MATERIALDEFFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_MATERIALDEFFRAGMENT_H

#include "core/wld/WLDFragment.h"
#include "core/wld/fragments/SpriteFragment.h"

// A material: how a sprite's texture is drawn.
class MaterialDefFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x30;

    MaterialDefFragment();
    ~MaterialDefFragment() override;
    bool unpack(WLDReader *reader) override;

    quint32 flags = 0;
    quint32 renderMode = 0;
    quint32 param1 = 0;
    float param2 = 0.0f;
    float param3 = 0.0f;
    // Null when the reference names no sprite fragment; the material itself is still kept, so
    // users must test this.
    SpriteFragment *sprite = nullptr;
    float param4 = 0.0f;
};

#endif
