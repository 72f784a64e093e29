#ifndef TARVANE_RENDER_FOGPARAMS_H
#define TARVANE_RENDER_FOGPARAMS_H

#include "core/math/Vectors.h"

// Linear fog between start and end; a density above 0 switches it on.
struct FogParams
{
    float start = 0.0f;
    float end = 0.0f;
    float density = 0.0f;
    vec4 color;
};

#endif
