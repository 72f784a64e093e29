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
    // GL_UNSIGNED_INT, or GL_UNSIGNED_SHORT for a buffer object of 16-bit indices.
    unsigned indexType = 0;
    unsigned indexSize = 4;
    bool pending = false;

    void clear() { *this = MeshDataGL2(); }
};

#endif
