#ifndef TARVANE_GAME_COLLISION_COLLISIONRESPONSE_H
#define TARVANE_GAME_COLLISION_COLLISIONRESPONSE_H

#include "core/math/Vectors.h"
#include "game/collision/CollisionContact.h"

// Sums the pushes that separate a character from the terrain it touches. Only a surface
// within MAX_GROUND_ANGLE of up is ground and lifts the character, straight up, so that it
// stands still on a slope; steeper ones (walls) push it sideways only, so they cannot be
// climbed.
class CollisionResponse
{
public:
    static constexpr float MAX_GROUND_ANGLE = 50.0f;
    // Upward pushes below this do not count as landing.
    static constexpr float LANDING_EPSILON = 0.0001f;

    // A contact of the character (the first shape) with the terrain.
    void add(const CollisionContact &contact);

    const vec3 &correction() const { return m_correction; }
    // Whether ground pushed the character up: it stands, and its fall ends.
    bool grounded() const { return m_groundLift > LANDING_EPSILON; }

    // Whether a push in this direction (unit length) comes from ground.
    static bool isGround(const vec3 &push);

private:
    vec3 m_correction;
    float m_groundLift = 0.0f;
};

#endif
