/*
 * Owns a list of materials and brings their images to the GPU in stages. uploadArray prepares a
 * task and queues it on the global thread pool. Repeated checkUpload calls then move the state
 * from decoding through waiting to complete, and clear returns it to idle, the only state
 * uploadArray accepts.
 */
#include "render/MaterialArray.h"

#include "render/Material.h"
#include "render/RenderContext.h"
#include "render/TextureUpload.h"

#include <QThreadPool>

#include <algorithm>

MaterialArray::~MaterialArray()
{
    // With a null context no texture is freed here, so call clear with the context beforehand to
    // release them.
    clear(nullptr);
}

Material *MaterialArray::material(unsigned i) const
{
    return i < unsigned(m_materials.size()) ? m_materials[int(i)] : nullptr;
}

void MaterialArray::setMaterial(unsigned i, Material *material)
{
    if (i >= unsigned(m_materials.size()))
        m_materials.resize(int(i) + 1);
    m_materials[int(i)] = material;
}

void MaterialArray::uploadArray(RenderContext *ctx, bool useFence)
{
    if (m_state != UploadIdle || !ctx || !ctx->isValid())
        return;
    m_upload = new TextureUpload(useFence);
    // The pool would otherwise delete the task after its run, while checkUpload and clear still
    // use it.
    m_upload->setAutoDelete(false);
    int maxSize = TextureUpload::MAX_LAYER_SIZE;
    if (ctx->maxTextureSize() > 0)
        maxSize = std::min(maxSize, ctx->maxTextureSize());
    const int maxLayers = ctx->maxArrayTextureLayers() > 0 ? ctx->maxArrayTextureLayers()
                                                           : TextureUpload::DEFAULT_MAX_LAYERS;
    m_upload->prepare(m_materials, maxSize, maxLayers);
    m_maxWidth = m_upload->maxWidth();
    m_maxHeight = m_upload->maxHeight();
    m_state = UploadDecoding;
    QThreadPool::globalInstance()->start(m_upload);
}

UploadState MaterialArray::checkUpload(RenderContext *ctx)
{
    if (m_state == UploadDecoding && m_upload->isFinished()) {
        // A false return leaves the state at decoding, so the next call carries on with the
        // upload.
        if (!m_upload->uploadStep(ctx, UPLOAD_STEP_BYTES))
            return m_state;
        m_state = UploadWaiting;
    }
    if (m_state == UploadWaiting) {
        // A failed texture creation leaves no fence to wait for.
        void *fence = m_upload->fence();
        // Without a context an existing fence can't be queried, so the state stays at waiting.
        if (!m_upload->useFence() || !fence || (ctx && ctx->isFenceSignaled(fence))) {
            m_upload->release(ctx);
            m_state = UploadComplete;
        }
    }
    return m_state;
}

void MaterialArray::textureArrayInfo(int &maxWidth, int &maxHeight, uint64_t &arrayBytes,
                                     uint64_t &imageBytes) const
{
    maxWidth = 0;
    maxHeight = 0;
    arrayBytes = 0;
    imageBytes = 0;
    for (const Material *material : m_materials) {
        if (!material)
            continue;
        // Every frame takes a layer of the first frame's size.
        QSize layer;
        for (const QImage &image : material->images()) {
            if (image.isNull())
                continue;
            // Only the first non-null frame sets the size. If layerSize keeps 64x64, frames of
            // 64x64 and 128x128 count 2 * 16384 array bytes but 16384 + 65536 image bytes.
            if (!layer.isValid())
                layer = TextureUpload::layerSize(image.size());
            maxWidth = std::max(maxWidth, layer.width());
            maxHeight = std::max(maxHeight, layer.height());
            arrayBytes += uint64_t(layer.width()) * uint64_t(layer.height()) * 4;
            imageBytes += uint64_t(image.width()) * uint64_t(image.height()) * 4;
        }
    }
}

void MaterialArray::clear(RenderContext *ctx)
{
    for (Material *material : m_materials) {
        if (!material)
            continue;
        if (ctx)
            ctx->freeTexture(material->texture());
        delete material;
    }
    m_materials.clear();
    // tryTake succeeds only while the task is still queued, and then it never runs; once it has
    // started, this call blocks until it ends.
    if (m_upload) {
        // The task must not be freed under a running run().
        if (m_state == UploadDecoding && !QThreadPool::globalInstance()->tryTake(m_upload))
            m_upload->waitUntilFinished();
        m_upload->release(ctx);
        delete m_upload;
        m_upload = nullptr;
    }
    m_state = UploadIdle;
}
