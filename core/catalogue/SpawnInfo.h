#ifndef TARVANE_CORE_CATALOGUE_SPAWNINFO_H
#define TARVANE_CORE_CATALOGUE_SPAWNINFO_H

#include "core/catalogue/RaceInfo.h"
#include "core/catalogue/SpawnState.h"

#include <QString>

// One spawn (player, non-player character or corpse) as the zone server describes it.
struct SpawnInfo
{
    static constexpr int EQUIPMENT_SLOTS = 9;

    QString name;
    unsigned int spawnID = 0;
    SpawnState state;
    // 0 player, 1 non-player, 2 player corpse, 3 non-player corpse.
    unsigned int spawnType = 0;
    unsigned int raw331 = 0;
    RaceID race = 0;
    // 0 male, 1 female.
    GenderID gender = 0;
    unsigned int raw335 = 0;
    unsigned char raw151 = 0;
    unsigned char raw1 = 0;
    short raw71 = 0;
    float size = 1.0f;
    float walkSpeed = 0.5f;
    float runSpeed = 1.0f;
    // Material and colour of each equipment slot.
    unsigned int equipment[EQUIPMENT_SLOTS] = {};
    unsigned int equipmentColors[EQUIPMENT_SLOTS] = {};
};

#endif
