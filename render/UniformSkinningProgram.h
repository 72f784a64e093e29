#ifndef TARVANE_RENDER_UNIFORMSKINNINGPROGRAM_H
#define TARVANE_RENDER_UNIFORMSKINNINGPROGRAM_H

#include "render/RenderProgram.h"

// Skins in the vertex shader from a uniform array of two vec4 per bone.
class UniformSkinningProgram : public RenderProgram
{
public:
    // What its vertex stage declares, counting every array entry as a full vec4 as drivers
    // may: the bones, the slot table, two matrices and a few scalars.
    static const int VERTEX_UNIFORM_COMPONENTS = 4 * (2 * MAX_BONES + SLOT_MAP_SIZE) + 2 * 16 + 16;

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
