#ifndef TARVANE_RENDER_UNIFORMSKINNINGPROGRAM_H
#define TARVANE_RENDER_UNIFORMSKINNINGPROGRAM_H

#include "render/RenderProgram.h"

// Skins in the vertex shader from a uniform array of two vec4 per bone.
class UniformSkinningProgram : public RenderProgram
{
public:
    explicit UniformSkinningProgram(RenderContext *ctx);
    ~UniformSkinningProgram() override;

protected:
    bool init() override;
    void beginSkinMesh() override;
    void endSkinMesh() override;

private:
    int m_bonesLocation = -1;
};

#endif
