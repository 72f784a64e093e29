#include "game/model/WLDMesh.h"

#include "core/wld/fragments/MeshDefFragment.h"
#include "game/material/WLDMaterialPalette.h"
#include "render/MeshBuffer.h"
#include "render/MeshData.h"

#include <algorithm>

namespace {

const uint32_t DEFAULT_VERTEX_COLOR = 0xBFFFFFFFu;

} // namespace

WLDMesh::WLDMesh(MeshDefFragment *def, unsigned partID) : m_partID(partID), m_def(def)
{
    m_bounds = AABox(def->boundingBox.low + def->center, def->boundingBox.high + def->center);
    def->setHandled(true);
}

WLDMesh::~WLDMesh()
{
    delete m_palette;
}

WLDMaterialPalette *WLDMesh::importPalette(PFSArchive *archive)
{
    delete m_palette;
    m_palette = new WLDMaterialPalette(archive);
    m_palette->setDef(m_def->palette);
    m_palette->createSlots(true);
    return m_palette;
}

MeshData *WLDMesh::importFrom(MeshBuffer *buffer, unsigned paletteOffset)
{
    importMaterialGroups(buffer, paletteOffset);
    importVertexData(buffer, m_data->vertexSegment);
    importIndexData(buffer, m_data->indexSegment, m_data->vertexSegment, 0,
                    unsigned(m_def->indices.size()));
    return m_data;
}

void WLDMesh::importMaterialGroups(MeshBuffer *buffer, unsigned paletteOffset)
{
    const QVector<MeshDefFragment::Group> &groups = m_def->materialGroups;
    m_data = buffer->createMesh(unsigned(groups.size()));
    // Groups that claim more polygons than the mesh has are cut at its last index, so that no
    // draw reads past the mesh.
    const unsigned available = m_def->vertexCount() == 0 ? 0u : unsigned(m_def->indices.size());
    unsigned offset = 0;
    for (int i = 0; i < groups.size(); i++) {
        MaterialGroup &group = m_data->matGroups[i];
        const unsigned start = std::min(offset, available);
        const unsigned count = std::min(unsigned(groups[i].count) * 3u, available - start);
        group.id = m_partID;
        group.offset = start;
        group.count = count;
        group.material = paletteOffset + groups[i].index;
        offset += unsigned(groups[i].count) * 3u;
    }
}

void WLDMesh::importVertexData(MeshBuffer *buffer, BufferSegment &segment)
{
    const MeshDefFragment &def = *m_def;
    const int count = def.vertexCount();
    segment.elementSize = sizeof(Vertex);
    segment.offset = uint32_t(buffer->vertices.size());
    segment.count = uint32_t(count);
    // Reserving only this mesh's share would copy the buffer once per mesh; the caller sizes
    // the buffer for all its meshes, and growth beyond that stays geometric.
    const bool hasColors = !def.colors.isEmpty();
    for (int i = 0; i < count; i++) {
        Vertex v;
        v.position = def.vertex(i) + def.center;
        if (i < def.normals.size())
            v.normal = def.normals[i].vector();
        if (i < def.texCoords.size())
            v.texCoords = vec3(def.texCoords[i].vector(), 0.0f);
        if (hasColors)
            v.color = i < def.colors.size() ? def.colors[i] : 0u;
        else
            v.color = DEFAULT_VERTEX_COLOR;
        v.bone = 0;
        buffer->vertices.append(v);
    }
    int next = 0;
    for (const MeshDefFragment::Group &piece : def.vertexPieces) {
        for (int k = 0; k < piece.count && next < count; k++, next++)
            buffer->vertices[int(segment.offset) + next].bone = piece.index;
        if (next >= count)
            break;
    }
}

void WLDMesh::importIndexData(MeshBuffer *buffer, BufferSegment &indexSegment,
                              const BufferSegment &vertexSegment, unsigned first, unsigned count)
{
    const QVector<quint16> &indices = m_def->indices;
    first = std::min(first, unsigned(indices.size()));
    count = std::min(count, unsigned(indices.size()) - first);
    indexSegment.elementSize = sizeof(uint32_t);
    indexSegment.offset = uint32_t(buffer->indices.size());
    indexSegment.count = count;
    // An index past the mesh's own vertices would reach another mesh's vertices or beyond the
    // buffer; it is pointed at the mesh's first vertex instead, and a mesh without vertices
    // gets no indices.
    if (vertexSegment.count == 0) {
        indexSegment.count = 0;
        return;
    }
    for (unsigned i = 0; i < count; i++) {
        unsigned index = indices[int(first + i)];
        if (index >= vertexSegment.count)
            index = 0;
        buffer->indices.append(index + vertexSegment.offset);
    }
}
