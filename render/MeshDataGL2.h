#ifndef TARVANE_RENDER_MESHDATAGL2_H
#define TARVANE_RENDER_MESHDATAGL2_H

#include <cstdint>

class BoneTransform;
class MaterialArray;
class MeshBuffer;

// The mesh being drawn between beginDrawMesh and endDrawMesh.
struct MeshDataGL2
{
    const MeshBuffer *meshBuffer = nullptr;
    const BoneTransform *bones = nullptr;
    unsigned boneCount = 0;
    MaterialArray *materials = nullptr;
    // Client-side index data, or null for the bound index buffer object.
    const uint32_t *indices = nullptr;
    bool haveIndices = false;
    // The bound index buffer object holds 16-bit indices.
    bool shortIndices = false;
    bool pending = false;

    void clear() { *this = MeshDataGL2(); }
};

#endif
