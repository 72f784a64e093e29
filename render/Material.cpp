/*
 * Takes a material's size from its first frame and flips images vertically for origins sampled
 * bottom row first.
 */
#include "render/Material.h"

int Material::width() const
{
    return m_images.isEmpty() ? 0 : m_images.first().width();
}

int Material::height() const
{
    return m_images.isEmpty() ? 0 : m_images.first().height();
}

QImage Material::sampledRows(const QImage &image, OriginType origin)
{
    return isSampledBottomRowFirst(origin) ? image.mirrored(false, true) : image;
}
