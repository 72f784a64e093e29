#ifndef TARVANE_RENDER_TEXTUREUPLOAD_H
#define TARVANE_RENDER_TEXTUREUPLOAD_H

#include <QImage>
#include <QMutex>
#include <QRunnable>
#include <QSize>
#include <QVector>
#include <QWaitCondition>

#include <cstddef>
#include <cstdint>

class Material;
class RenderContext;

// Packs the images of a material array into texture arrays, one per layer size, so that a
// large image costs only its own memory. run() executes on the global thread pool;
// everything else on the GUI thread.
class TextureUpload : public QRunnable
{
public:
    // Layers are never larger than this on either side; bigger images are scaled down.
    static const int MAX_LAYER_SIZE = 2048;
    // Layers per array when the driver does not say.
    static const int DEFAULT_MAX_LAYERS = 256;

    // One texture array: every layer has the same size and the levels reach 1 × 1.
    struct Group
    {
        int width = 0;
        int height = 0;
        int maxLevel = 0;
        // Indices into the task's images, one per layer.
        QVector<int> layers;
        QVector<size_t> levelOffsets;
        QVector<size_t> levelSizes;
        QVector<int> levelWidths;
        QVector<int> levelHeights;
        unsigned texture = 0;
    };

    explicit TextureUpload(bool useFence);
    ~TextureUpload() override;
    TextureUpload(const TextureUpload &) = delete;
    TextureUpload &operator=(const TextureUpload &) = delete;

    // The layer size of an image: its own, scaled down to fit maxSize keeping its shape.
    static QSize layerSize(const QSize &image, int maxSize = MAX_LAYER_SIZE);

    // Takes the layers of the materials that have no texture yet and plans the arrays.
    // All frames of a material go into the array of its first frame's size.
    void prepare(const QVector<Material *> &materials, int maxSize = MAX_LAYER_SIZE,
                 int maxLayers = DEFAULT_MAX_LAYERS);
    void run() override;

    bool isFinished();
    // Blocks until run() has returned; only for a task that was started and not taken back.
    void waitUntilFinished();

    // Uploads the next whole layers of the arrays, at least one and about budget bytes, so
    // that large arrays are spread over several frames; true once every layer is up (or the
    // upload failed), when every material has its array's name (0 on failure).
    bool uploadStep(RenderContext *ctx, size_t budget);
    // The first array's name; 0 before the first step or on failure.
    unsigned texture() const { return m_groups.isEmpty() ? 0 : m_groups[0].texture; }
    // Frees the main-memory copies and, with a context, the fence and the textures of an
    // upload that did not finish.
    void release(RenderContext *ctx);

    bool useFence() const { return m_useFence; }
    void *fence() const { return m_fence; }
    const QVector<Material *> &materials() const { return m_materials; }
    const QVector<Group> &groups() const { return m_groups; }
    // The largest layer size over all groups.
    int maxWidth() const { return m_maxWidth; }
    int maxHeight() const { return m_maxHeight; }
    int layerCount() const { return m_images.size(); }
    // The packed block, BGRA bytes, group after group; null until run() has finished and
    // after release().
    const uint8_t *pixels() const { return m_pixels; }
    size_t pixelsSize() const { return m_pixelsSize; }

private:
    void unmapPixels();
    void discardPixels(const Group &group);
    void packLayer(const Group &group, int level, int layer, const QImage &base);

    bool m_started = false;
    bool m_complete = false;
    // The array being sent and its next layer.
    int m_nextGroup = 0;
    int m_nextLayer = 0;
    void *m_fence = nullptr;
    QMutex m_mutex;
    QWaitCondition m_finishedCondition;
    bool m_finished = false;
    bool m_useFence;
    QVector<Material *> m_materials;
    // The group of each material in m_materials, -1 for none.
    QVector<int> m_materialGroups;
    QVector<QImage> m_images;
    // Per image: the renderer samples it bottom row first.
    QVector<bool> m_bottomRowFirst;
    QVector<Group> m_groups;
    uint8_t *m_pixels = nullptr;
    size_t m_pixelsSize = 0;
    size_t m_pixelsMapped = 0;
    int m_maxWidth = 0;
    int m_maxHeight = 0;
};

#endif
