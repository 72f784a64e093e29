#ifndef TARVANE_RENDER_MATERIALARRAY_H
#define TARVANE_RENDER_MATERIALARRAY_H

#include "render/UploadState.h"

#include <QVector>

#include <cstdint>

class Material;
class RenderContext;
class TextureUpload;

// The materials of one palette, uploaded together as 2-D array textures, one per layer size:
// each image fills a layer of its own size (oversized ones are scaled down to a bound), so a
// large image never makes the small ones grow. A material's frames share one array.
class MaterialArray
{
public:
    MaterialArray() = default;
    ~MaterialArray();
    MaterialArray(const MaterialArray &) = delete;
    MaterialArray &operator=(const MaterialArray &) = delete;

    const QVector<Material *> &materials() const { return m_materials; }
    // Null when out of range.
    Material *material(unsigned i) const;
    // Takes ownership; the list grows with nulls up to i.
    void setMaterial(unsigned i, Material *material);

    // The largest layer size, set when the upload starts.
    int maxWidth() const { return m_maxWidth; }
    int maxHeight() const { return m_maxHeight; }
    UploadState state() const { return m_state; }

    // Starts decoding on the global thread pool; needs a valid context and an idle array.
    void uploadArray(RenderContext *ctx, bool useFence);
    // Advances the upload without blocking; call once per frame until UploadComplete.
    UploadState checkUpload(RenderContext *ctx);

    // The largest layer size, the bytes of the arrays' first levels and of the images.
    void textureArrayInfo(int &maxWidth, int &maxHeight, uint64_t &arrayBytes,
                          uint64_t &imageBytes) const;

    // Deletes the materials and the upload, freeing GL objects when ctx is given. Waits for a
    // running decode to finish first.
    void clear(RenderContext *ctx);

private:
    QVector<Material *> m_materials;
    UploadState m_state = UploadIdle;
    TextureUpload *m_upload = nullptr;
    int m_maxWidth = 0;
    int m_maxHeight = 0;
};

#endif
