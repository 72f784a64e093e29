#ifndef TARVANE_RENDER_VERTEX_H
#define TARVANE_RENDER_VERTEX_H

#include "core/math/Vectors.h"

#include <cstdint>

// The vertex buffer layout: 48 bytes per vertex.
struct Vertex
{
    vec3 position;
    vec3 normal;
    // u, v and layer + 1 (or material slot + 1 when the program maps slots); 0 = unassigned.
    vec3 texCoords;
    uint32_t color = 0; // red, green, blue, alpha bytes in memory
    int32_t bone = 0;
    uint32_t reserved = 0;
};

static_assert(sizeof(Vertex) == 48, "the vertex buffer layout is 48 bytes per vertex");

#endif
