#include "render/TextureUpload.h"

#include "core/stream/LoadBudget.h"
#include "render/Material.h"
#include "render/RenderContext.h"

#include <GL/glew.h>

#include <QDebug>
#include <QHash>
#include <QMutexLocker>
#include <QPair>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Lists the formats toArrayOrder() can read: one index byte or four bytes per pixel. run() leaves
// layers of other formats at zero, which is transparent black.
bool isSupported(QImage::Format format)
{
    return format == QImage::Format_Indexed8 || format == QImage::Format_RGB32 ||
           format == QImage::Format_ARGB32;
}

// The image as 32-bit pixels with the bytes blue, green, red, alpha in memory, as the arrays
// take them, rows in the image's order.
QImage toArrayOrder(const QImage &image)
{
    if (image.format() != QImage::Format_Indexed8)
        return image.convertToFormat(QImage::Format_ARGB32);
    QImage out(image.size(), QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    const int w = image.width();
    const QVector<QRgb> table = image.colorTable();
    for (int y = 0; y < image.height(); y++) {
        const uchar *src = image.constScanLine(y);
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; x++)
            dst[x] = src[x] < table.size() ? table[src[x]] : 0;
    }
    return out;
}

// The pixels of a whole upload take tens of MiB and are decoded on a pool thread. From malloc
// they would come from that thread's arena, which keeps a freed block of this size mapped
// (its trim threshold rises with the largest block it has seen): each entry into a zone
// whose decode ran on another thread then left one more such block resident. A mapping of
// its own goes back to the system when the upload is released.
uint8_t *mapPixels(size_t size)
{
    void *pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pixels == MAP_FAILED ? nullptr : static_cast<uint8_t *>(pixels);
}

} // namespace

TextureUpload::TextureUpload(bool useFence) : m_useFence(useFence) {}

TextureUpload::~TextureUpload()
{
    unmapPixels();
}

void TextureUpload::unmapPixels()
{
    // munmap needs the mapped length, hence the second field. Resetting both makes a repeated call
    // harmless, as when the destructor follows release().
    if (m_pixels)
        munmap(m_pixels, m_pixelsMapped);
    m_pixels = nullptr;
    m_pixelsMapped = 0;
}

void TextureUpload::discardPixels(const Group &group)
{
    // The driver has its own copy once the layers are sent; the pages wholly inside the
    // group go back to the system at once instead of when the whole upload is released.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t start = group.levelOffsets.first();
    const size_t end = group.levelOffsets.last() + group.levelSizes.last();
    const size_t first = (start + page - 1) / page * page;
    const size_t last = end / page * page;
    if (last > first)
        madvise(m_pixels + first, last - first, MADV_DONTNEED);
}

// Images within the limit keep their size; otherwise the longer side becomes maxSize and the other
// shrinks in proportion. With a limit of 1024, 2048 × 512 becomes 1024 × 256, while 4096 × 1 would
// round down to height 0 and is held at 1. The product is taken in 64 bits so that it cannot
// overflow an int.
QSize TextureUpload::layerSize(const QSize &image, int maxSize)
{
    const int w = std::max(1, image.width());
    const int h = std::max(1, image.height());
    maxSize = std::max(1, maxSize);
    if (w <= maxSize && h <= maxSize)
        return QSize(w, h);
    if (w >= h)
        return QSize(maxSize, std::max(1, int(int64_t(h) * maxSize / w)));
    return QSize(std::max(1, int(int64_t(w) * maxSize / h)), maxSize);
}

void TextureUpload::prepare(const QVector<Material *> &materials, int maxSize, int maxLayers)
{
    QMutexLocker lock(&m_mutex);
    maxLayers = std::max(1, maxLayers);
    // The array of each layer size that is still being filled.
    QHash<QPair<int, int>, int> openGroups;
    QVector<Material *> imagesTaken;
    for (Material *material : materials) {
        if (!material)
            continue;
        QVector<QImage> frames;
        if (material->texture() == 0) {
            for (const QImage &image : material->images())
                if (!image.isNull())
                    frames.append(image);
        }
        // A material's frames are consecutive layers of one array: the slot offsets of
        // animated textures count on it.
        if (frames.size() > maxLayers) {
            qDebug("Material with %d frames: only the first %d fit in one texture array.",
                   int(frames.size()), maxLayers);
            frames.resize(maxLayers);
        }
        int groupIndex = -1;
        if (!frames.isEmpty()) {
            const QSize size = layerSize(frames[0].size(), maxSize);
            const QPair<int, int> key(size.width(), size.height());
            groupIndex = openGroups.value(key, -1);
            if (groupIndex >= 0 && m_groups[groupIndex].layers.size() + frames.size() > maxLayers)
                groupIndex = -1;
            if (groupIndex < 0) {
                Group group;
                group.width = size.width();
                group.height = size.height();
                m_groups.append(group);
                groupIndex = m_groups.size() - 1;
                openGroups.insert(key, groupIndex);
            }
            Group &group = m_groups[groupIndex];
            imagesTaken.append(material);
            material->setSubTexture(unsigned(group.layers.size() + 1));
            for (const QImage &image : frames) {
                group.layers.append(m_images.size());
                m_images.append(image);
                m_bottomRowFirst.append(Material::isSampledBottomRowFirst(material->origin()));
            }
        }
        material->setSubTextureCount(unsigned(frames.size()));
        m_materials.append(material);
        m_materialGroups.append(groupIndex);
    }

    m_maxWidth = 0;
    m_maxHeight = 0;
    m_pixelsSize = 0;
    for (Group &group : m_groups) {
        m_maxWidth = std::max(m_maxWidth, group.width);
        m_maxHeight = std::max(m_maxHeight, group.height);
        int w = group.width;
        int h = group.height;
        group.maxLevel = 0;
        while (w > 1 || h > 1) {
            w >>= 1;
            h >>= 1;
            group.maxLevel++;
        }
        const size_t layers = size_t(group.layers.size());
        for (int i = 0; i <= group.maxLevel; i++) {
            const int levelWidth = std::max(1, group.width >> i);
            const int levelHeight = std::max(1, group.height >> i);
            const size_t levelSize = size_t(levelWidth) * size_t(levelHeight) * layers * 4;
            group.levelWidths.append(levelWidth);
            group.levelHeights.append(levelHeight);
            group.levelOffsets.append(m_pixelsSize);
            group.levelSizes.append(levelSize);
            m_pixelsSize += levelSize;
        }
    }
    quint64 imageBytes = 0;
    for (const QImage &image : qAsConst(m_images))
        imageBytes += quint64(image.width()) * quint64(image.height()) * 4;
    // Refused, nothing is decoded and the materials go without textures.
    if (m_pixelsSize > 0 &&
        !LoadBudget::instance().claim(LoadBudget::TextureLayers, m_pixelsSize, imageBytes,
                                      QStringLiteral("texture upload"),
                                      QStringLiteral("an array of %1 layers").arg(m_images.size())))
        m_pixelsSize = 0;
    // Nothing draws from the decoded images once they are in the array, so the task keeps the
    // only copy and frees each as it is packed; refused, the materials keep theirs.
    if (m_pixelsSize > 0) {
        for (Material *material : qAsConst(imagesTaken))
            material->setImages({});
    }
}

void TextureUpload::run()
{
    {
        QMutexLocker lock(&m_mutex);
        m_finished = false;
    }
    unmapPixels();
    // Anonymous pages come zero-filled.
    if (m_pixelsSize > 0 && (m_pixels = mapPixels(m_pixelsSize)))
        m_pixelsMapped = m_pixelsSize;
    if (m_pixels) {
        for (const Group &group : m_groups) {
            for (int j = 0; j < group.layers.size(); j++) {
                const int index = group.layers[j];
                const QImage image = std::exchange(m_images[index], QImage());
                if (!isSupported(image.format())) {
                    qDebug("Unsupported pixel format: %d", int(image.format()));
                    continue;
                }
                QImage base = toArrayOrder(image);
                if (base.isNull())
                    continue;
                if (base.width() != group.width || base.height() != group.height)
                    base = base.scaled(group.width, group.height, Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
                for (int i = 0; i <= group.maxLevel; i++)
                    packLayer(group, i, j, base);
            }
        }
    }
    QMutexLocker lock(&m_mutex);
    m_finished = true;
    m_finishedCondition.wakeAll();
}

void TextureUpload::packLayer(const Group &group, int level, int layer, const QImage &base)
{
    const int levelWidth = group.levelWidths[level];
    const int levelHeight = group.levelHeights[level];
    const QImage image = level == 0 ? base
                                    : base.scaled(levelWidth, levelHeight, Qt::IgnoreAspectRatio,
                                                  Qt::FastTransformation);
    if (image.width() != levelWidth || image.height() != levelHeight)
        return;
    const bool flip = m_bottomRowFirst[group.layers[layer]];
    uint8_t *dst = m_pixels + group.levelOffsets[level] +
                   size_t(layer) * size_t(levelWidth) * size_t(levelHeight) * 4;
    for (int r = 0; r < levelHeight; r++) {
        const uchar *src = image.constScanLine(flip ? levelHeight - 1 - r : r);
        memcpy(dst + size_t(r) * size_t(levelWidth) * 4, src, size_t(levelWidth) * 4);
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
    // Loops because a condition wait may end without m_finished being set. Waiting gives up the
    // mutex, which lets run() take it and set the flag.
    while (!m_finished)
        m_finishedCondition.wait(&m_mutex);
}

bool TextureUpload::uploadStep(RenderContext *ctx, size_t budget)
{
    if (m_complete)
        return true;
    if (!m_started) {
        m_started = true;
        if (!ctx || !ctx->isValid() || m_groups.isEmpty() || !m_pixels) {
            m_complete = true;
            return true;
        }
        for (Group &group : m_groups) {
            GLuint texture = 0;
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
            // Immutable storage is allocated without being cleared, which for a large array
            // is the difference between a smooth and a stalled frame.
            if (GLEW_ARB_texture_storage) {
                glTexStorage3D(GL_TEXTURE_2D_ARRAY, group.maxLevel + 1, GL_RGBA8,
                               group.levelWidths[0], group.levelHeights[0], group.layers.size());
            } else {
                for (int i = 0; i <= group.maxLevel; i++)
                    glTexImage3D(GL_TEXTURE_2D_ARRAY, i, GL_RGBA, group.levelWidths[i],
                                 group.levelHeights[i], group.layers.size(), 0, GL_BGRA,
                                 GL_UNSIGNED_BYTE, nullptr);
            }
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, group.maxLevel);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
            group.texture = texture;
        }
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    }
    // At least one layer per step, then as many as the budget holds.
    size_t spent = 0;
    bool sentOne = false;
    while (m_nextGroup < m_groups.size()) {
        const Group &group = m_groups[m_nextGroup];
        const int layers = group.layers.size();
        size_t layerBytes = 0;
        for (int i = 0; i <= group.maxLevel; i++)
            layerBytes += group.levelSizes[i] / size_t(layers);
        const size_t left = budget > spent ? budget - spent : 0;
        size_t count =
            std::min<size_t>(size_t(layers - m_nextLayer), left / std::max<size_t>(1, layerBytes));
        if (count == 0) {
            if (sentOne)
                break;
            count = 1;
        }
        glBindTexture(GL_TEXTURE_2D_ARRAY, group.texture);
        for (int i = 0; i <= group.maxLevel; i++) {
            const size_t perLayer = group.levelSizes[i] / size_t(layers);
            glTexSubImage3D(GL_TEXTURE_2D_ARRAY, i, 0, 0, m_nextLayer, group.levelWidths[i],
                            group.levelHeights[i], GLsizei(count), GL_BGRA, GL_UNSIGNED_BYTE,
                            m_pixels + group.levelOffsets[i] + perLayer * size_t(m_nextLayer));
        }
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        sentOne = true;
        spent += count * layerBytes;
        m_nextLayer += int(count);
        if (m_nextLayer == layers) {
            discardPixels(group);
            m_nextGroup++;
            m_nextLayer = 0;
        }
    }
    if (m_nextGroup < m_groups.size())
        return false;
    m_complete = true;
    if (m_useFence && !m_fence)
        m_fence = ctx->createFence();
    // Materials that had a texture, or no image, keep what they have.
    for (int m = 0; m < m_materials.size(); m++) {
        const int g = m_materialGroups[m];
        if (g >= 0)
            m_materials[m]->setTexture(m_groups[g].texture);
    }
    return true;
}

void TextureUpload::release(RenderContext *ctx)
{
    // The textures of an upload that did not finish were never handed to the materials.
    if (ctx && m_started && !m_complete) {
        for (Group &group : m_groups) {
            ctx->freeTexture(group.texture);
            group.texture = 0;
        }
    }
    m_images.clear();
    m_images.squeeze();
    m_bottomRowFirst.clear();
    m_bottomRowFirst.squeeze();
    m_materials.clear();
    m_materials.squeeze();
    m_materialGroups.clear();
    m_materialGroups.squeeze();
    m_groups.clear();
    m_groups.squeeze();
    unmapPixels();
    if (ctx) {
        ctx->deleteFence(m_fence);
        m_fence = nullptr;
    }
}
