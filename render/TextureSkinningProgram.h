#ifndef TARVANE_RENDER_TEXTURESKINNINGPROGRAM_H
#define TARVANE_RENDER_TEXTURESKINNINGPROGRAM_H

#include "render/RenderProgram.h"

// Skins in the vertex shader from a 2 × 256 float texture: row i holds the translation and
// the rotation of bone i.
class TextureSkinningProgram : public RenderProgram
{
public:
    explicit TextureSkinningProgram(RenderContext *ctx);
    ~TextureSkinningProgram() override;

protected:
    bool init() override;
    void beginSkinMesh() override;
    void endSkinMesh() override;

private:
    int m_bonesLocation = -1;
    unsigned m_bonesTexture = 0;
};

#endif
