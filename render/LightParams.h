/*
 * Pairs a light's colour with the sphere that bounds it.
 */
#ifndef TARVANE_RENDER_LIGHTPARAMS_H
#define TARVANE_RENDER_LIGHTPARAMS_H

#include "core/math/Sphere.h"
#include "core/math/Vectors.h"

// One point light.
struct LightParams
{
    vec3 color;
    Sphere bounds;
};

#endif
