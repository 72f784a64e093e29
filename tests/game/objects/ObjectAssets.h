#ifndef TARVANE_TESTS_GAME_OBJECTS_OBJECTASSETS_H
#define TARVANE_TESTS_GAME_OBJECTS_OBJECTASSETS_H

#include "tools/assetkit/ObjectArchiveWriter.h"
#include "tools/assetkit/ZoneArchiveWriter.h"

#include <QRgb>
#include <QString>

// Zones with placed objects and equipment archives, made with the asset kit.
namespace ObjectAssets {

// A flat square of side 4 centred on the origin, facing up, textured with one solid colour
// from "<name in lower case>.bmp", whose file is added to the writer.
void addModel(ObjectArchiveWriter &writer, const QString &name, QRgb colour);

// The strip zone (regions from x = 0 to 30) with TREE and ROCK in its object archive, placed:
// 0 TREE at (5, 5, 1) baked green; 1 TREE at (15, 5, 1) turned 90 degrees about
// z and scaled by 2 on x; 2 ROCK at (25, 5, 1); 3 ROCK at (-40, 5, 60), outside the terrain;
// and a GHOST that the archive does not hold.
ZoneArchiveWriter objectZone(const QString &name);

// "gequip.s3d" in the directory, with the models IT15 and IT63.
bool writeEquipment(const QString &assetDir);

} // namespace ObjectAssets

#endif
