/*
 * Gathers the vertices, indices and material groups of many meshes in shared arrays and copies
 * them to two GPU buffers. upload() does so in one go, while uploadStep() spreads the copy over
 * several calls, with m_sent counting bytes across the vertices and then the indices. The arrays
 * must stay unchanged until it returns true, because each step reads from them again.
 */
#include "render/MeshBuffer.h"

#include "render/Material.h"
#include "render/MaterialArray.h"
#include "render/MeshData.h"
#include "render/RenderContext.h"

#include <algorithm>

MeshBuffer::~MeshBuffer()
{
    clear(nullptr);
}

MeshData *MeshBuffer::createMesh(unsigned groupCount)
{
    auto *mesh = new MeshData(this, groupCount);
    // The buffer owns the mesh; clear() deletes it, and the returned pointer is then no longer
    // valid.
    meshes.append(mesh);
    return mesh;
}

void MeshBuffer::addMaterialGroups(MeshData *mesh)
{
    for (unsigned i = 0; i < mesh->groupCount; i++) {
        MaterialGroup group = mesh->matGroups[i];
        // Only the copy becomes relative to the whole index buffer: offset 12 in a segment
        // starting at 300 turns into 312. The mesh's index segment must therefore be placed first.
        group.offset += mesh->indexSegment.offset;
        matGroups.append(group);
    }
}

void MeshBuffer::upload(RenderContext *ctx)
{
    vertexBufferSize = unsigned(vertices.size()) * sizeof(Vertex);
    indexBufferSize = unsigned(indices.size()) * sizeof(uint32_t);
    vertexBuffer = ctx ? ctx->createBuffer(vertices.constData(), vertexBufferSize) : 0;
    indexBuffer = ctx ? ctx->createBuffer(indices.constData(), indexBufferSize) : 0;
    uploaded = true;
}

bool MeshBuffer::uploadStep(RenderContext *ctx, unsigned budget)
{
    if (uploaded)
        return true;
    if (!ctx || !ctx->isValid()) {
        // With no usable context the data still counts as uploaded, so callers polling for
        // completion do not wait forever.
        upload(ctx);
        return true;
    }
    if (m_sent == 0) {
        vertexBufferSize = unsigned(vertices.size()) * sizeof(Vertex);
        indexBufferSize = unsigned(indices.size()) * sizeof(uint32_t);
        vertexBuffer = ctx->createBuffer(nullptr, vertexBufferSize);
        indexBuffer = ctx->createBuffer(nullptr, indexBufferSize);
    }
    const unsigned total = vertexBufferSize + indexBufferSize;
    // A budget of 0 is raised to 1 byte so that each call makes progress. Comparing the remainder
    // avoids overflow in m_sent + budget.
    const unsigned end =
        total - m_sent > std::max(budget, 1u) ? m_sent + std::max(budget, 1u) : total;
    // One call may cross from vertices to indices. With 1000 and 500 bytes and a budget of 600,
    // the second call sends the last 400 vertex bytes and the first 200 index bytes.
    while (m_sent < end) {
        if (m_sent < vertexBufferSize) {
            const unsigned n = std::min(end, vertexBufferSize) - m_sent;
            ctx->fillBuffer(vertexBuffer, m_sent,
                            reinterpret_cast<const char *>(vertices.constData()) + m_sent, n);
            m_sent += n;
        } else {
            const unsigned offset = m_sent - vertexBufferSize;
            const unsigned n = end - m_sent;
            ctx->fillBuffer(indexBuffer, offset,
                            reinterpret_cast<const char *>(indices.constData()) + offset, n);
            m_sent += n;
        }
    }
    uploaded = m_sent >= total;
    return uploaded;
}

void MeshBuffer::clearVertices()
{
    vertices.clear();
    // Gives back capacity that clear() may keep.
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
        float layer = float(group.material + 1);
        // Each image fills its layer, so coordinates need no scaling.
        if (!useMap && material)
            layer = float(material->subTexture());
        for (unsigned j = 0; j < group.count; j++) {
            // Summed in 64 bits so that large offsets cannot wrap back into range.
            uint64_t at = uint64_t(indexBase) + group.offset + j;
            if (at >= indexCount)
                break;
            if (indices[int(at)] >= vertexCount)
                continue;
            Vertex &v = vertices[int(indices[int(at)])];
            // Zero marks a vertex without a layer, so the first group to reach a shared vertex
            // decides it and later calls leave it alone. This is why stored layers start at 1.
            if (v.texCoords.z != 0.0f)
                continue;
            v.texCoords.z = layer;
        }
    }
}

void MeshBuffer::clear(RenderContext *ctx)
{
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
    // Makes the next uploadStep() create new buffers and start from the first byte.
    m_sent = 0;
}
