#ifndef TARVANE_CORE_CATALOGUE_ZONEINFO_H
#define TARVANE_CORE_CATALOGUE_ZONEINFO_H

#include "core/math/Vectors.h"

#include <QString>

// A zone's identity and rendering defaults, from the built-in zone catalogue or
// from the zone server.
struct ZoneInfo
{
    // 0 = none.
    unsigned short zoneID = 0;
    // Copied along, never interpreted.
    short reserved = 0;
    // Stem of the zone's file names.
    QString shortName;
    // Display name.
    QString longName;
    unsigned int skyType = 0;
    // Where a player is placed on entering.
    vec3 safePosition;
    float minimumZ = 0.0f;
    unsigned int zoneType = 0;
    float clipNear = 0.0f;
    float clipFar = 0.0f;
    float fogStart = 0.0f;
    float fogEnd = 0.0f;
    // Red, green, blue, alpha in 0 to 1; also the clear colour of the zone scene.
    vec4 fogColor;
    float fogDensity = 0.0f;

    static int totalZones();

    // Each lookup copies a catalogue row into this info and returns true, or
    // returns false and leaves this info unchanged. Duplicated IDs and names
    // find the first of their rows.
    // The row's index, or -1, is stored through index when given.
    bool findByID(unsigned short id, int *index = nullptr);
    bool findByIndex(int index);
    // Case-sensitive match of the short name.
    bool findByName(const QString &name);

    // Empty names, and the rendering defaults for a zone the catalogue does not describe.
    void clear();
};

#endif
