#ifndef TARVANE_TESTS_GAME_SKY_SKYASSETS_H
#define TARVANE_TESTS_GAME_SKY_SKYASSETS_H

#include "tools/assetkit/SkyArchiveWriter.h"

#include <QRgb>
#include <QString>

namespace SkyAssets {

// Layer l of sky s: a wall of that size at distance 10 in front of the origin along +y, in
// one solid colour from its own texture "layer<s><l>.bmp".
void addLayer(SkyArchiveWriter &writer, int sky, int layer, float size, QRgb colour);

} // namespace SkyAssets

#endif
