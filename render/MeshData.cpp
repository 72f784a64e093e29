/*
 * Holds one mesh's material groups and passes texture coordinate updates to the buffer, with the
 * mesh's index offset as base.
 */
#include "render/MeshData.h"

#include "render/MeshBuffer.h"

MeshData::MeshData(MeshBuffer *buffer, unsigned groupCount)
    : buffer(buffer), matGroups(new MaterialGroup[groupCount]), groupCount(groupCount)
{}

MeshData::~MeshData()
{
    delete[] matGroups;
}

void MeshData::updateTexCoords(MaterialArray *array, bool useMap)
{
    buffer->updateTexCoords(array, matGroups, groupCount, indexSegment.offset, useMap);
}
