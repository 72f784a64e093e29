#ifndef TARVANE_TESTS_GAME_ZONE_TESTZONE_H
#define TARVANE_TESTS_GAME_ZONE_TESTZONE_H

#include "tools/assetkit/ZoneArchiveWriter.h"

#include <QString>

#include <functional>

// A zone of three floor squares 10 units wide side by side along x, at height 0:
// region r covers (r - 1) × 10 ≤ x < r × 10 and 0 ≤ y ≤ 10. Region 1 sees regions 1 and 2,
// region 2 sees all three, region 3 sees none. The floors use a still material; a second one,
// unused, is animated with two textures. Three lights.
ZoneArchiveWriter stripZone(const QString &name);

// Writes the zone's archive and a sound-trigger file of two triggers into assetDir.
bool writeStripZone(const QString &assetDir, const QString &name);

// Writes the zone's archive into assetDir after damage has changed it; with no damage, writes
// nothing, as for a zone whose archive is missing.
bool writeDamagedStripZone(const QString &assetDir, const QString &name,
                           const std::function<void(ZoneArchiveWriter &)> &damage);

#endif
