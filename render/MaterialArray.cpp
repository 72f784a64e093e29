#include "render/MaterialArray.h"

#include "render/Material.h"
#include "render/RenderContext.h"
#include "render/TextureUpload.h"

#include <QThreadPool>

#include <algorithm>

namespace {

// Texture bytes sent to the GPU per check, so that no frame stalls on a large array.
const size_t UPLOAD_STEP_BYTES = size_t(8) << 20;

} // namespace

MaterialArray::~MaterialArray()
{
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
    m_upload->setAutoDelete(false);
    m_upload->prepare(m_materials);
    m_maxWidth = m_upload->maxWidth();
    m_maxHeight = m_upload->maxHeight();
    m_state = UploadDecoding;
    QThreadPool::globalInstance()->start(m_upload);
}

UploadState MaterialArray::checkUpload(RenderContext *ctx)
{
    if (m_state == UploadDecoding && m_upload->isFinished()) {
        if (!m_upload->uploadStep(ctx, UPLOAD_STEP_BYTES))
            return m_state;
        unsigned texture = m_upload->texture();
        for (Material *material : m_upload->materials())
            material->setTexture(texture);
        m_state = UploadWaiting;
    }
    if (m_state == UploadWaiting) {
        // A failed texture creation leaves no fence to wait for.
        void *fence = m_upload->fence();
        if (!m_upload->useFence() || !fence || (ctx && ctx->isFenceSignaled(fence))) {
            m_upload->release(ctx);
            m_state = UploadComplete;
        }
    }
    return m_state;
}

void MaterialArray::textureArrayInfo(int &maxWidth, int &maxHeight, unsigned &arrayBytes,
                                     unsigned &imageBytes) const
{
    maxWidth = 0;
    maxHeight = 0;
    unsigned count = 0;
    imageBytes = 0;
    for (const Material *material : m_materials) {
        if (!material)
            continue;
        for (const QImage &image : material->images()) {
            maxWidth = std::max(maxWidth, image.width());
            maxHeight = std::max(maxHeight, image.height());
            imageBytes += unsigned(image.width()) * unsigned(image.height()) * 4;
            count++;
        }
    }
    arrayBytes = unsigned(maxWidth) * unsigned(maxHeight) * count * 4;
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
