#ifndef TARVANE_CORE_CATALOGUE_RACECATALOGUE_H
#define TARVANE_CORE_CATALOGUE_RACECATALOGUE_H

#include "core/catalogue/RaceInfo.h"

// The built-in table of races, in ascending ID order, kept in read-only data.
class RaceCatalogue
{
public:
    static int count();
    // Null outside 0 to count() - 1.
    static const RaceInfo *row(int index);
    // Null when the race is not in the table.
    static const RaceInfo *find(RaceID id);
    // Sorted IDs, parallel to the rows.
    static const unsigned short *ids();
};

#endif
