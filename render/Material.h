#ifndef TARVANE_RENDER_MATERIAL_H
#define TARVANE_RENDER_MATERIAL_H

#include <QImage>
#include <QVector>

// One surface: its decoded frames and where they ended up in a texture array.
class Material
{
public:
    // Where the images came from, which decides only the row the renderer samples at t = 0:
    // the images themselves are upright and in QImage's pixel order (TextureFile::decode).
    enum OriginType
    {
        // Sampled top row first.
        FromDDS = 0,
        // Sampled bottom row first, the row a bitmap file stores first.
        FromBitmap = 1
    };

    Material() = default;

    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    OriginType origin() const { return m_origin; }
    void setOrigin(OriginType origin) { m_origin = origin; }
    unsigned texture() const { return m_texture; }
    void setTexture(unsigned texture) { m_texture = texture; }
    // Layer + 1 of the first image in the texture array.
    unsigned subTexture() const { return m_subTexture; }
    void setSubTexture(unsigned subTexture) { m_subTexture = subTexture; }
    unsigned subTextureCount() const { return m_subTextureCount; }
    void setSubTextureCount(unsigned count) { m_subTextureCount = count; }
    unsigned duration() const { return m_duration; }
    void setDuration(unsigned duration) { m_duration = duration; }
    const QVector<QImage> &images() const { return m_images; }
    void setImages(const QVector<QImage> &images) { m_images = images; }

    // Of the first image; 0 without images.
    int width() const;
    int height() const;

    static bool isSampledBottomRowFirst(OriginType origin) { return origin == FromBitmap; }
    // The upright image with its rows in the order the renderer samples them, the row at t = 0
    // first.
    static QImage sampledRows(const QImage &image, OriginType origin);

private:
    QVector<QImage> m_images;
    OriginType m_origin = FromDDS;
    unsigned m_texture = 0;
    unsigned m_subTexture = 0;
    unsigned m_subTextureCount = 0;
    unsigned m_duration = 0;
    bool m_opaque = true;
};

#endif
