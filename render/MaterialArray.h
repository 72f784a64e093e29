#ifndef TARVANE_RENDER_MATERIALARRAY_H
#define TARVANE_RENDER_MATERIALARRAY_H

#include "render/UploadState.h"

#include <QVector>

class Material;
class RenderContext;
class TextureUpload;

// The materials of one palette, uploaded together as one 2-D array texture: each image is
// a layer of the largest image's size, smaller images repeated inside their layer.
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

    int maxWidth() const { return m_maxWidth; }
    int maxHeight() const { return m_maxHeight; }
    UploadState state() const { return m_state; }

    // Starts decoding on the global thread pool; needs a valid context and an idle array.
    void uploadArray(RenderContext *ctx, bool useFence);
    // Advances the upload without blocking; call once per frame until UploadComplete.
    UploadState checkUpload(RenderContext *ctx);

    void textureArrayInfo(int &maxWidth, int &maxHeight, unsigned &arrayBytes,
                          unsigned &imageBytes) const;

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
