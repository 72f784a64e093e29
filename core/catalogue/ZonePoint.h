#ifndef TARVANE_CORE_CATALOGUE_ZONEPOINT_H
#define TARVANE_CORE_CATALOGUE_ZONEPOINT_H

// Destination of a zone line: where in which zone a player crossing it arrives.
struct ZonePoint
{
    unsigned int pointID = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float extraValue = 0.0f;
    unsigned short zoneID = 0;
    unsigned short instance = 0;
};

#endif
