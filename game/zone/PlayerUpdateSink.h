#ifndef TARVANE_GAME_ZONE_PLAYERUPDATESINK_H
#define TARVANE_GAME_ZONE_PLAYERUPDATESINK_H

#include "core/catalogue/SpawnState.h"

// Where the player's movement goes once a frame's movement steps are done.
class PlayerUpdateSink
{
public:
    virtual ~PlayerUpdateSink() = default;

    // The velocity is in network units.
    virtual void sendPlayerUpdate(unsigned short spawnID, const SpawnState &state) = 0;
    // The player touched the zone line of this zone point.
    virtual void changeZone(unsigned zonePointID) = 0;
};

#endif
