#ifndef TARVANE_GAME_ZONE_ZONEREGIONTYPE_H
#define TARVANE_GAME_ZONE_ZONEREGIONTYPE_H

// What a terrain region is made of, from the region-type fragments of the zone.
enum ZoneRegionType
{
    NormalRegion = 0,
    WaterRegion = 1,
    LavaRegion = 2,
    DrpRegion = 3,
    ZonePointRegion = 4
};

#endif
