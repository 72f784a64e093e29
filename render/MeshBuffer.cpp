#include "render/MeshBuffer.h"

#include "render/Material.h"
#include "render/MaterialArray.h"
#include "render/MeshData.h"
#include "render/RenderContext.h"

#include <algorithm>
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
        group.offset += mesh->indexSegment.offset;
        matGroups.append(group);
    }
}

void MeshBuffer::upload(RenderContext *ctx)
{
    startUpload();
    if (ctx && ctx->isValid()) {
        std::vector<char> packed(vertexBufferSize);
        vertexLayout.pack(vertices.constData(), unsigned(vertices.size()), packed.data());
        vertexBuffer = ctx->createBuffer(packed.data(), vertexBufferSize);
        indexBuffer = ctx->createBuffer(indices.constData(), indexBufferSize);
    } else {
        vertexBuffer = 0;
        indexBuffer = 0;
    }
    uploaded = true;
}

void MeshBuffer::startUpload()
{
    vertexLayout = VertexLayout::of(vertices.constData(), unsigned(vertices.size()));
    vertexBufferSize = unsigned(vertices.size()) * vertexLayout.stride();
    indexBufferSize = unsigned(indices.size()) * sizeof(uint32_t);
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
    const unsigned end =
        total - m_sent > std::max(budget, 1u) ? m_sent + std::max(budget, 1u) : total;
    while (m_sent < end) {
        if (m_sent < vertexBufferSize) {
            // The whole vertices the step touches are packed, and its bytes of them sent.
            const unsigned stride = vertexLayout.stride();
            const unsigned stepEnd = std::min(end, vertexBufferSize);
            const unsigned first = m_sent / stride;
            const unsigned last = (stepEnd + stride - 1) / stride;
            std::vector<char> packed(size_t(last - first) * stride);
            vertexLayout.pack(vertices.constData() + first, last - first, packed.data());
            const unsigned n = stepEnd - m_sent;
            ctx->fillBuffer(vertexBuffer, m_sent, packed.data() + (m_sent - first * stride), n);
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
            uint64_t at = uint64_t(indexBase) + group.offset + j;
            if (at >= indexCount)
                break;
            if (indices[int(at)] >= vertexCount)
                continue;
            Vertex &v = vertices[int(indices[int(at)])];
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
    m_sent = 0;
}
