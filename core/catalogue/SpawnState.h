#ifndef TARVANE_CORE_CATALOGUE_SPAWNSTATE_H
#define TARVANE_CORE_CATALOGUE_SPAWNSTATE_H

#include "core/math/Vectors.h"

// Movement state of a spawn, as the server reports it and the player sends it.
struct SpawnState
{
    vec3 position;
    // Degrees.
    float heading = 0.0f;
    vec3 velocity;
    float headingDelta = 0.0f;
    // Room for the character actor's own per-spawn vector (its fall velocity);
    // messages never carry it.
    vec3 actorData;
    short animation = 0;
    unsigned short updateTag = 0;
};

#endif
