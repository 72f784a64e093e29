#ifndef TARVANE_CORE_CATALOGUE_ZONECATALOGUE_H
#define TARVANE_CORE_CATALOGUE_ZONECATALOGUE_H

// The built-in table of zones, in ascending ID order, kept in read-only data.
class ZoneCatalogue
{
public:
    // Display name and rendering values of a zone the table describes in full.
    struct Details
    {
        const char *longName;
        unsigned int skyType;
        float safeX, safeY, safeZ;
        float minimumZ;
        float clipNear, clipFar;
        float fogStart, fogEnd;
        float fogRed, fogGreen, fogBlue, fogAlpha;
        float fogDensity;
    };

    struct Row
    {
        unsigned short zoneID;
        const char *shortName;
        // Null for a zone known only by ID and short name.
        const Details *details;
    };

    static int count();
    // Null outside 0 to count() - 1.
    static const Row *row(int index);
    // Index of the first row with the ID, or -1.
    static int indexOf(unsigned short zoneID);
    // Sorted IDs, parallel to the rows.
    static const unsigned short *ids();
};

#endif
