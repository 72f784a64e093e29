/*
 * Builds a sky layer for tests from a one-colour texture, a material that lists this texture by
 * its lower-case file name, and a wall mesh using the material.
 */
#include "SkyAssets.h"

#include "tools/assetkit/TextureWriter.h"

namespace SkyAssets {

void addLayer(SkyArchiveWriter &writer, int sky, int layer, float size, QRgb colour)
{
    const QString name = QString("LAYER%1%2").arg(sky).arg(layer);
    const QString bitmap = name.toLower() + ".bmp";
    writer.addTexture(bitmap, TextureWriter::solidBmp(4, 4, colour));
    WldMaterialWriter::Material material;
    material.name = name + "_MDF";
    material.bitmaps = QStringList{bitmap};
    writer.addLayer(sky, layer, {material}, SkyArchiveWriter::wall(10, size, 0));
}

} // namespace SkyAssets
