#ifndef TARVANE_GAME_COLLISION_COLLISIONCONTACT_H
#define TARVANE_GAME_COLLISION_COLLISIONCONTACT_H

#include "core/math/Vectors.h"

// Where two shapes overlap. Moving the first shape by -normal × penetration separates them.
struct CollisionContact
{
    // On the surface of the second shape.
    vec3 point;
    // Unit length, pointing from the first shape into the second.
    vec3 normal;
    // Positive depth of the overlap.
    float penetration = 0.0f;
    // Attribute of the triangle-mesh face touched (the second shape's, else the first's);
    // -1 when neither shape is a triangle mesh.
    int attribute = -1;
};

#endif
