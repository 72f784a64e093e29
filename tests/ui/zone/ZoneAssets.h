#ifndef TARVANE_TESTS_UI_ZONE_ZONEASSETS_H
#define TARVANE_TESTS_UI_ZONE_ZONEASSETS_H

#include "core/catalogue/ZoneInfo.h"

#include <QString>

// An asset directory for the zone viewer tests, made with the asset kit. It holds two zones
// of the catalogue, each a green floor 200 units wide split into two regions along x, 2 units
// below the zone's safe point, with a red post standing 10 units from the safe point and a
// sound trigger (7, sounds 8 and 9) of range 20 around it; and "global_chr.s3d" with the
// human male, a red upright square whose head point is 3 units above its feet.
namespace ZoneAssets {

const unsigned TRIGGER_ID = 7;
const unsigned SOUND_ID1 = 8;
const unsigned SOUND_ID2 = 9;

// The catalogue's row of the first (0) or second (1) zone of the directory.
ZoneInfo zone(int which);

bool write(const QString &assetDir);

} // namespace ZoneAssets

#endif
