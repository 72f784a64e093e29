/*
 * Gathers the vertices, indices and colours of many meshes in plain lists and copies the vertices
 * and indices into buffer objects, either at once in upload or in slices over repeated uploadStep
 * calls. Both ways begin with startUpload, which fixes the vertex layout, the index width and the
 * byte sizes that the send functions rely on, so the lists must not change until the last byte is
 * sent. Without a valid context no buffer objects are made, yet uploaded is set all the same.
 */
#include "render/MeshBuffer.h"

#include "render/Material.h"
#include "render/MaterialArray.h"
#include "render/MeshData.h"
#include "render/RenderContext.h"

#include <algorithm>
#include <cstring>
#include <vector>

MeshBuffer::~MeshBuffer()
{
    clear(nullptr);
}

MeshData *MeshBuffer::createMesh(unsigned groupCount)
{
    auto *mesh = new MeshData(this, groupCount);
    meshes.append(mesh);
    return mesh;
}

void MeshBuffer::addMaterialGroups(MeshData *mesh)
{
    for (unsigned i = 0; i < mesh->groupCount; i++) {
        MaterialGroup group = mesh->matGroups[i];
        // Works on a copy, so the mesh's own group stays relative: offset 6 in a mesh whose
        // indices start at 300 is appended as 306. A second call for the same mesh appends its
        // groups again.
        group.offset += mesh->indexSegment.offset;
        matGroups.append(group);
    }
}

namespace {

// Sends bytes from to to of a list that pack writes element by element, stride bytes each:
// the whole elements the range touches are packed and its bytes of them sent.
template <typename Pack>
void sendPacked(RenderContext *ctx, unsigned name, unsigned from, unsigned to, unsigned stride,
                const Pack &pack)
{
    // Rounds from down and to up to whole elements. With stride 2, bytes 3 to 7 touch elements 1
    // to 3: six bytes are packed, and four are sent, starting one byte into them.
    const unsigned first = from / stride;
    const unsigned last = (to + stride - 1) / stride;
    std::vector<char> packed(size_t(last - first) * stride);
    pack(first, last - first, packed.data());
    ctx->fillBuffer(name, from, packed.data() + (from - first * stride), to - from);
}

} // namespace

void MeshBuffer::upload(RenderContext *ctx)
{
    startUpload();
    if (ctx && ctx->isValid()) {
        vertexBuffer = ctx->createBuffer(nullptr, vertexBufferSize);
        indexBuffer = ctx->createBuffer(nullptr, indexBufferSize);
        sendVertices(ctx, 0, vertexBufferSize);
        sendIndices(ctx, 0, indexBufferSize);
    } else {
        vertexBuffer = 0;
        indexBuffer = 0;
    }
    uploaded = true;
}

void MeshBuffer::startUpload()
{
    // The order matters: the vertex size needs the new layout's stride, and indexSize() reads
    // shortIndices. An index of 65535 still fits 16 bits; a single 65536 makes the whole buffer
    // 32-bit.
    vertexLayout = VertexLayout::of(vertices.constData(), unsigned(vertices.size()));
    vertexBufferSize = unsigned(vertices.size()) * vertexLayout.stride();
    shortIndices = std::all_of(indices.cbegin(), indices.cend(),
                               [](uint32_t index) { return index <= 0xFFFFu; });
    indexBufferSize = unsigned(indices.size()) * indexSize();
}

void MeshBuffer::sendVertices(RenderContext *ctx, unsigned from, unsigned to) const
{
    // An empty range is normal here: once uploadStep has passed the vertices, from lies beyond the
    // end of their buffer.
    if (from < to)
        sendPacked(ctx, vertexBuffer, from, to, vertexLayout.stride(),
                   [this](unsigned first, unsigned count, char *out) {
                       vertexLayout.pack(vertices.constData() + first, count, out);
                   });
}

void MeshBuffer::sendIndices(RenderContext *ctx, unsigned from, unsigned to) const
{
    if (from >= to)
        return;
    // 32-bit indices lie in memory just as the buffer object holds them, so any byte range can be
    // sent without packing.
    if (!shortIndices) {
        ctx->fillBuffer(indexBuffer, from,
                        reinterpret_cast<const char *>(indices.constData()) + from, to - from);
        return;
    }
    sendPacked(ctx, indexBuffer, from, to, sizeof(uint16_t),
               [this](unsigned first, unsigned count, char *out) {
                   for (unsigned i = 0; i < count; i++) {
                       const uint16_t index = uint16_t(indices[int(first + i)]);
                       std::memcpy(out + i * sizeof(index), &index, sizeof(index));
                   }
               });
}

bool MeshBuffer::uploadStep(RenderContext *ctx, unsigned budget)
{
    if (uploaded)
        return true;
    if (!ctx || !ctx->isValid()) {
        upload(ctx);
        return true;
    }
    if (m_sent == 0) {
        startUpload();
        vertexBuffer = ctx->createBuffer(nullptr, vertexBufferSize);
        indexBuffer = ctx->createBuffer(nullptr, indexBufferSize);
    }
    const unsigned total = vertexBufferSize + indexBufferSize;
    // Vertices and indices count as one run of bytes. With 100 and 60 bytes and a budget of 64,
    // the calls send vertices 0 to 64, then vertices 64 to 100 with indices 0 to 28, then indices
    // 28 to 60. A budget of 0 counts as 1, so each call makes progress.
    const unsigned end =
        total - m_sent > std::max(budget, 1u) ? m_sent + std::max(budget, 1u) : total;
    sendVertices(ctx, m_sent, std::min(end, vertexBufferSize));
    if (end > vertexBufferSize)
        sendIndices(ctx, std::max(m_sent, vertexBufferSize) - vertexBufferSize,
                    end - vertexBufferSize);
    m_sent = end;
    uploaded = m_sent >= total;
    return uploaded;
}

void MeshBuffer::clearVertices()
{
    vertices.clear();
    // clear may keep the capacity; squeeze gives the memory back.
    vertices.squeeze();
}

void MeshBuffer::clearIndices()
{
    indices.clear();
    indices.squeeze();
}

void MeshBuffer::clearColors()
{
    colors.clear();
    colors.squeeze();
}

void MeshBuffer::updateTexCoords(MaterialArray *array, const MaterialGroup *groups,
                                 unsigned groupCount, unsigned indexBase, bool useMap)
{
    const unsigned indexCount = unsigned(indices.size());
    const unsigned vertexCount = unsigned(vertices.size());
    for (unsigned g = 0; g < groupCount; g++) {
        const MaterialGroup &group = groups[g];
        Material *material = array ? array->material(group.material) : nullptr;
        // Adding 1 keeps slot 0 apart from the 0 that marks a vertex without a layer.
        float layer = float(group.material + 1);
        // Each image fills its layer, so coordinates need no scaling.
        if (!useMap && material)
            layer = float(material->subTexture());
        for (unsigned j = 0; j < group.count; j++) {
            // Summed in 64 bits so that a large base and offset cannot wrap round to a valid
            // index.
            uint64_t at = uint64_t(indexBase) + group.offset + j;
            if (at >= indexCount)
                break;
            if (indices[int(at)] >= vertexCount)
                continue;
            Vertex &v = vertices[int(indices[int(at)])];
            // A vertex shared by several groups keeps the layer of the first group that reaches
            // it.
            if (v.texCoords.z != 0.0f)
                continue;
            v.texCoords.z = layer;
        }
    }
}

void MeshBuffer::clear(RenderContext *ctx)
{
    // The list holds bare pointers, so the meshes are deleted before it is emptied.
    qDeleteAll(meshes);
    meshes.clear();
    meshes.squeeze();
    clearVertices();
    clearIndices();
    clearColors();
    // A buffer part-way through uploadStep has its names too.
    if ((uploaded || m_sent > 0) && ctx && ctx->isValid()) {
        ctx->freeBuffers(&vertexBuffer, 1);
        ctx->freeBuffers(&indexBuffer, 1);
        ctx->freeBuffers(&colorBuffer, 1);
    }
    uploaded = false;
    m_sent = 0;
}
