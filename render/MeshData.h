#ifndef TARVANE_RENDER_MESHDATA_H
#define TARVANE_RENDER_MESHDATA_H

#include "render/BufferSegment.h"
#include "render/MaterialGroup.h"

class MaterialArray;
class MeshBuffer;

// One mesh inside a buffer; its group offsets are relative to its own index segment.
class MeshData
{
public:
    MeshData(MeshBuffer *buffer, unsigned groupCount);
    ~MeshData();
    MeshData(const MeshData &) = delete;
    MeshData &operator=(const MeshData &) = delete;

    void updateTexCoords(MaterialArray *array, bool useMap);

    MeshBuffer *buffer;
    BufferSegment vertexSegment;
    BufferSegment indexSegment;
    MaterialGroup *matGroups;
    unsigned groupCount;
};

#endif
