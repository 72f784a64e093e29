#ifndef TARVANE_GAME_MODEL_WLDMESH_H
#define TARVANE_GAME_MODEL_WLDMESH_H

#include "core/math/AABox.h"

class MeshBuffer;
class MeshData;
class MeshDefFragment;
class PFSArchive;
class WLDMaterialPalette;
struct BufferSegment;

// One mesh definition, copied into a mesh buffer on demand.
class WLDMesh
{
public:
    // Marks the definition as handled.
    WLDMesh(MeshDefFragment *def, unsigned partID);
    virtual ~WLDMesh();
    WLDMesh(const WLDMesh &) = delete;
    WLDMesh &operator=(const WLDMesh &) = delete;

    unsigned partID() const { return m_partID; }
    MeshDefFragment *def() const { return m_def; }
    // Owned by the buffer, not by the mesh.
    MeshData *data() const { return m_data; }
    void setData(MeshData *data) { m_data = data; }
    // Null unless importPalette made one; owned.
    WLDMaterialPalette *palette() const { return m_palette; }
    const AABox &boundsAA() const { return m_bounds; }

    // A palette of the definition's materials, reading textures from the archive.
    WLDMaterialPalette *importPalette(PFSArchive *archive);
    // Appends the material groups, vertices and indices to the buffer.
    MeshData *importFrom(MeshBuffer *buffer, unsigned paletteOffset);

private:
    void importMaterialGroups(MeshBuffer *buffer, unsigned paletteOffset);
    void importVertexData(MeshBuffer *buffer, BufferSegment &segment);
    void importIndexData(MeshBuffer *buffer, BufferSegment &indexSegment,
                         const BufferSegment &vertexSegment, unsigned first, unsigned count);

    unsigned m_partID;
    MeshData *m_data = nullptr;
    MeshDefFragment *m_def;
    WLDMaterialPalette *m_palette = nullptr;
    AABox m_bounds;
};

#endif
