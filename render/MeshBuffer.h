#ifndef TARVANE_RENDER_MESHBUFFER_H
#define TARVANE_RENDER_MESHBUFFER_H

#include "render/MaterialGroup.h"
#include "render/Vertex.h"
#include "render/VertexLayout.h"

#include <QVector>

#include <cstdint>

class MaterialArray;
class MeshData;
class RenderContext;

// Vertices, indices and instance colours of many meshes, drawn from static buffer objects
// once uploaded, otherwise from the lists in main memory. The buffer objects hold the vertices
// in vertexLayout and the indices in 16 bits where they fit, as upload chooses.
class MeshBuffer
{
public:
    MeshBuffer() = default;
    ~MeshBuffer();
    MeshBuffer(const MeshBuffer &) = delete;
    MeshBuffer &operator=(const MeshBuffer &) = delete;

    // The buffer owns the new mesh; the caller fills its segments and groups.
    MeshData *createMesh(unsigned groupCount);
    // Appends the mesh's groups to matGroups with absolute index offsets.
    void addMaterialGroups(MeshData *mesh);
    void upload(RenderContext *ctx);
    // Sends the vertices, then the indices, about budget bytes per call, so that a large
    // buffer is spread over several frames; true once all are on the GPU.
    bool uploadStep(RenderContext *ctx, unsigned budget);
    void clearVertices();
    void clearIndices();
    void clearColors();
    // Assigns each vertex used by the groups its layer (or slot) and scale, once.
    void updateTexCoords(MaterialArray *array, const MaterialGroup *groups, unsigned groupCount,
                         unsigned indexBase, bool useMap);
    // Frees the meshes and lists, and the buffer objects when ctx is valid; matGroups stays.
    void clear(RenderContext *ctx);

    QVector<Vertex> vertices;
    QVector<uint32_t> indices;
    QVector<uint32_t> colors;
    QVector<MaterialGroup> matGroups;
    QVector<MeshData *> meshes;
    VertexLayout vertexLayout;
    // The index buffer object holds 16-bit indices, as no index is larger.
    bool shortIndices = false;
    unsigned indexSize() const { return shortIndices ? 2u : 4u; }
    unsigned vertexBuffer = 0;
    unsigned indexBuffer = 0;
    unsigned colorBuffer = 0;
    unsigned vertexBufferSize = 0;
    unsigned indexBufferSize = 0;
    unsigned colorBufferSize = 0;
    bool uploaded = false;

private:
    // Chooses the layouts and the sizes of the buffer objects.
    void startUpload();
    // Bytes from to to of each buffer object.
    void sendVertices(RenderContext *ctx, unsigned from, unsigned to) const;
    void sendIndices(RenderContext *ctx, unsigned from, unsigned to) const;

    // Bytes of vertices and indices already sent by uploadStep.
    unsigned m_sent = 0;
};

#endif
