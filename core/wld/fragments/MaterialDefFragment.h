#ifndef TARVANE_CORE_WLD_FRAGMENTS_MATERIALDEFFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_MATERIALDEFFRAGMENT_H

#include "core/wld/WLDFragment.h"
#include "core/wld/fragments/SpriteFragment.h"

// A material: how a sprite's texture is drawn.
class MaterialDefFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x30;
    // Bit 31 of a render mode marks the modes that change the colours and the transparency of
    // the texture; without it the texture is drawn as it is.
    static constexpr quint32 CUSTOM_RENDER_MODE = 0x80000000u;
    // The custom mode that draws colour 0 of the colour table as transparent.
    static constexpr quint32 COLOUR_KEY_MODE = 19;

    MaterialDefFragment();
    ~MaterialDefFragment() override;
    bool unpack(WLDReader *reader) override;

    // A render mode of 0 draws nothing.
    bool isDrawn() const { return renderMode != 0; }
    bool hasCustomRenderMode() const { return (renderMode & CUSTOM_RENDER_MODE) != 0; }
    // The render mode without bit 31; 0 without a custom mode.
    quint32 customRenderMode() const
    {
        return hasCustomRenderMode() ? renderMode & ~CUSTOM_RENDER_MODE : 0;
    }
    bool isColourKeyed() const { return customRenderMode() == COLOUR_KEY_MODE; }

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
