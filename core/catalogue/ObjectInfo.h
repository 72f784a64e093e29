#ifndef TARVANE_CORE_CATALOGUE_OBJECTINFO_H
#define TARVANE_CORE_CATALOGUE_OBJECTINFO_H

#include "core/math/Vectors.h"

#include <QString>

// A ground object placed by the zone server.
struct ObjectInfo
{
    unsigned int id = 0;
    unsigned int value4 = 0;
    // Name of the object's model.
    QString name;
    vec3 position;
    float heading = 0.0f;
    short value28 = 0;
    short value30 = 0;
};

#endif
