#include "render/TextureUpload.h"

#include "render/Material.h"
#include "render/RenderContext.h"

#include <GL/glew.h>

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

bool isSupported(QImage::Format format)
{
    return format == QImage::Format_Indexed8 || format == QImage::Format_RGB32 ||
           format == QImage::Format_ARGB32;
}

// The image as 32-bit pixels with the bytes blue, green, red, alpha in memory, rows in their
// stored order. DDS layers hold red and blue in each other's places and are put right here,
// so that one array can mix them with bitmaps.
QImage toArrayOrder(const QImage &image, bool fromDDS)
{
    QImage out(image.size(), QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    const int w = image.width();
    if (image.format() == QImage::Format_Indexed8) {
        const QVector<QRgb> table = image.colorTable();
        for (int y = 0; y < image.height(); y++) {
            const uchar *src = image.constScanLine(y);
            auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < w; x++)
                dst[x] = src[x] < table.size() ? table[src[x]] : 0;
        }
    } else {
        for (int y = 0; y < image.height(); y++) {
            const uchar *src = image.constScanLine(y);
            uchar *dst = out.scanLine(y);
            if (!fromDDS) {
                memcpy(dst, src, size_t(w) * 4);
                continue;
            }
            for (int x = 0; x < w; x++) {
                dst[x * 4 + 0] = src[x * 4 + 2];
                dst[x * 4 + 1] = src[x * 4 + 1];
                dst[x * 4 + 2] = src[x * 4 + 0];
                dst[x * 4 + 3] = src[x * 4 + 3];
            }
        }
    }
    return out;
}

} // namespace

TextureUpload::TextureUpload(bool useFence) : m_useFence(useFence) {}

TextureUpload::~TextureUpload()
{
    std::free(m_pixels);
}

void TextureUpload::prepare(const QVector<Material *> &materials)
{
    QMutexLocker lock(&m_mutex);
    unsigned layer = 1;
    for (Material *material : materials) {
        if (!material)
            continue;
        material->setSubTexture(layer);
        unsigned added = 0;
        if (material->texture() == 0) {
            for (const QImage &image : material->images()) {
                if (image.isNull())
                    continue;
                m_images.append(image);
                m_ddsFlags.append(material->origin() == Material::FromDDS ? 1 : 0);
                added++;
            }
        }
        layer += added;
        material->setSubTextureCount(added);
        m_materials.append(material);
    }

    m_maxWidth = 0;
    m_maxHeight = 0;
    for (const QImage &image : m_images) {
        m_maxWidth = std::max(m_maxWidth, image.width());
        m_maxHeight = std::max(m_maxHeight, image.height());
    }
    int repeat = 1;
    for (const QImage &image : m_images)
        repeat =
            std::max(repeat, std::max(m_maxWidth / image.width(), m_maxHeight / image.height()));
    int w = m_maxWidth / repeat;
    int h = m_maxHeight / repeat;
    m_maxLevel = 0;
    while (w > 1 || h > 1) {
        w >>= 1;
        h >>= 1;
        m_maxLevel++;
    }

    m_pixelsSize = 0;
    const size_t layers = size_t(m_images.size());
    for (int i = 0; i <= m_maxLevel; i++) {
        int levelWidth = std::max(1, m_maxWidth >> i);
        int levelHeight = std::max(1, m_maxHeight >> i);
        size_t levelSize = size_t(levelWidth) * size_t(levelHeight) * layers * 4;
        m_levelWidths.append(levelWidth);
        m_levelHeights.append(levelHeight);
        m_levelOffsets.append(m_pixelsSize);
        m_levelSizes.append(levelSize);
        m_pixelsSize += levelSize;
    }
}

void TextureUpload::run()
{
    {
        QMutexLocker lock(&m_mutex);
        m_finished = false;
    }
    if (m_pixelsSize > 0)
        m_pixels = static_cast<uint8_t *>(std::calloc(m_pixelsSize, 1));
    if (m_pixels) {
        for (int j = 0; j < m_images.size(); j++) {
            const QImage &image = m_images[j];
            if (!isSupported(image.format())) {
                qDebug("Unsupported pixel format: %d", int(image.format()));
                continue;
            }
            const QImage base = toArrayOrder(image, m_ddsFlags[j] != 0);
            if (base.isNull())
                continue;
            for (int i = 0; i <= m_maxLevel; i++)
                packLayer(i, j, base);
        }
    }
    QMutexLocker lock(&m_mutex);
    m_finished = true;
    m_finishedCondition.wakeAll();
}

void TextureUpload::packLayer(int level, int layer, const QImage &base)
{
    const int w = base.width();
    const int h = base.height();
    const QImage image = level == 0 ? base
                                    : base.scaled(std::max(1, w >> level), std::max(1, h >> level),
                                                  Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const int levelWidth = m_levelWidths[level];
    const int levelHeight = m_levelHeights[level];
    const int repeatX = std::min(m_maxWidth / w, levelWidth);
    const int repeatY = std::min(m_maxHeight / h, levelHeight);
    const bool flip = m_ddsFlags[layer] == 0;
    const int imageWidth = image.width();
    const int imageHeight = image.height();
    uint8_t *dst = m_pixels + m_levelOffsets[level] + size_t(layer) * levelWidth * levelHeight * 4;

    // Clipped to the layer, so that sizes that are not powers of two stay inside it.
    int row = 0;
    for (int ry = 0; ry < repeatY && row < levelHeight; ry++) {
        for (int r = 0; r < imageHeight && row < levelHeight; r++, row++) {
            const uchar *src = image.constScanLine(flip ? imageHeight - 1 - r : r);
            uint8_t *out = dst + size_t(row) * levelWidth * 4;
            int column = 0;
            for (int rx = 0; rx < repeatX && column < levelWidth; rx++) {
                int n = std::min(imageWidth, levelWidth - column);
                memcpy(out + size_t(column) * 4, src, size_t(n) * 4);
                column += n;
            }
        }
    }
}

bool TextureUpload::isFinished()
{
    QMutexLocker lock(&m_mutex);
    return m_finished;
}

void TextureUpload::waitUntilFinished()
{
    QMutexLocker lock(&m_mutex);
    while (!m_finished)
        m_finishedCondition.wait(&m_mutex);
}

unsigned TextureUpload::createTexture(RenderContext *ctx)
{
    while (!uploadStep(ctx, SIZE_MAX)) {
    }
    return m_texture;
}

bool TextureUpload::uploadStep(RenderContext *ctx, size_t budget)
{
    if (!m_started) {
        m_started = true;
        if (!ctx || !ctx->isValid() || m_images.isEmpty() || !m_pixels)
            return true;
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
        // Immutable storage is allocated without being cleared, which for a large array is
        // the difference between a smooth and a stalled frame.
        if (GLEW_ARB_texture_storage) {
            glTexStorage3D(GL_TEXTURE_2D_ARRAY, m_maxLevel + 1, GL_RGBA8, m_levelWidths[0],
                           m_levelHeights[0], m_images.size());
        } else {
            for (int i = 0; i <= m_maxLevel; i++)
                glTexImage3D(GL_TEXTURE_2D_ARRAY, i, GL_RGBA, m_levelWidths[i], m_levelHeights[i],
                             m_images.size(), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        }
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, m_maxLevel);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        m_texture = texture;
    }
    if (m_texture == 0)
        return true;
    const int layers = m_images.size();
    if (m_nextLayer < layers) {
        size_t layerBytes = 0;
        for (int i = 0; i <= m_maxLevel; i++)
            layerBytes += m_levelSizes[i] / size_t(layers);
        const int count =
            int(std::max<size_t>(1, std::min<size_t>(size_t(layers - m_nextLayer),
                                                     budget / std::max<size_t>(1, layerBytes))));
        glBindTexture(GL_TEXTURE_2D_ARRAY, m_texture);
        for (int i = 0; i <= m_maxLevel; i++) {
            const size_t perLayer = m_levelSizes[i] / size_t(layers);
            glTexSubImage3D(GL_TEXTURE_2D_ARRAY, i, 0, 0, m_nextLayer, m_levelWidths[i],
                            m_levelHeights[i], count, GL_BGRA, GL_UNSIGNED_BYTE,
                            m_pixels + m_levelOffsets[i] + perLayer * size_t(m_nextLayer));
        }
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        m_nextLayer += count;
    }
    if (m_nextLayer < layers)
        return false;
    if (m_useFence && !m_fence)
        m_fence = ctx->createFence();
    return true;
}

void TextureUpload::release(RenderContext *ctx)
{
    // A texture that is not complete was never handed to the materials.
    if (ctx && m_texture != 0 && m_nextLayer < m_images.size()) {
        ctx->freeTexture(m_texture);
        m_texture = 0;
    }
    m_images.clear();
    m_images.squeeze();
    m_ddsFlags.clear();
    m_ddsFlags.squeeze();
    m_materials.clear();
    m_materials.squeeze();
    std::free(m_pixels);
    m_pixels = nullptr;
    if (ctx) {
        ctx->deleteFence(m_fence);
        m_fence = nullptr;
    }
}
