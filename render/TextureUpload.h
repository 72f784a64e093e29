#ifndef TARVANE_RENDER_TEXTUREUPLOAD_H
#define TARVANE_RENDER_TEXTUREUPLOAD_H

#include <QImage>
#include <QMutex>
#include <QRunnable>
#include <QVector>
#include <QWaitCondition>

#include <cstddef>
#include <cstdint>

class Material;
class RenderContext;

// Packs the images of a material array into the layers and mipmap levels of one texture
// array. run() executes on the global thread pool; everything else on the GUI thread.
class TextureUpload : public QRunnable
{
public:
    explicit TextureUpload(bool useFence);
    ~TextureUpload() override;
    TextureUpload(const TextureUpload &) = delete;
    TextureUpload &operator=(const TextureUpload &) = delete;

    // Takes the layers of the materials that have no texture yet and plans the levels.
    void prepare(const QVector<Material *> &materials);
    void run() override;

    bool isFinished();
    // Blocks until run() has returned; only for a task that was started and not taken back.
    void waitUntilFinished();

    // Uploads the packed levels; returns the texture name, 0 on failure.
    unsigned createTexture(RenderContext *ctx);
    // Uploads the next whole layers of every level, at least one and about budget bytes, so
    // that a large array is spread over several frames; true once every layer is up (or the
    // upload failed), when texture() holds the name, 0 on failure.
    bool uploadStep(RenderContext *ctx, size_t budget);
    unsigned texture() const { return m_texture; }
    // Frees the main-memory copies and, with a context, the fence and a texture whose upload
    // did not finish.
    void release(RenderContext *ctx);

    bool useFence() const { return m_useFence; }
    void *fence() const { return m_fence; }
    const QVector<Material *> &materials() const { return m_materials; }
    int maxWidth() const { return m_maxWidth; }
    int maxHeight() const { return m_maxHeight; }
    int maxLevel() const { return m_maxLevel; }
    int layerCount() const { return m_images.size(); }
    const QVector<int> &levelWidths() const { return m_levelWidths; }
    const QVector<int> &levelHeights() const { return m_levelHeights; }
    const QVector<size_t> &levelSizes() const { return m_levelSizes; }
    const QVector<size_t> &levelOffsets() const { return m_levelOffsets; }
    // The packed block, BGRA bytes; null until run() has finished and after release().
    const uint8_t *pixels() const { return m_pixels; }
    size_t pixelsSize() const { return m_pixelsSize; }

private:
    void packLayer(int level, int layer, const QImage &base);

    unsigned m_texture = 0;
    bool m_started = false;
    int m_nextLayer = 0;
    void *m_fence = nullptr;
    QMutex m_mutex;
    QWaitCondition m_finishedCondition;
    bool m_finished = false;
    bool m_useFence;
    QVector<Material *> m_materials;
    QVector<QImage> m_images;
    QVector<uint8_t> m_ddsFlags;
    uint8_t *m_pixels = nullptr;
    size_t m_pixelsSize = 0;
    int m_maxWidth = 0;
    int m_maxHeight = 0;
    int m_maxLevel = 0;
    QVector<size_t> m_levelOffsets;
    QVector<size_t> m_levelSizes;
    QVector<int> m_levelWidths;
    QVector<int> m_levelHeights;
};

#endif
