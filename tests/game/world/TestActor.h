#ifndef TARVANE_TESTS_GAME_WORLD_TESTACTOR_H
#define TARVANE_TESTS_GAME_WORLD_TESTACTOR_H

#include "game/world/Actor.h"

// An actor with a given box, and the shape operations opened up.
class TestActor : public Actor
{
public:
    explicit TestActor(const AABox &box = AABox(), ActorType type = Object, Zone *zone = nullptr)
        : Actor(type, zone)
    {
        m_bounds = box;
        m_location = box.center();
    }

    using Actor::clearShape;
    using Actor::setShape;
};

inline AABox cubeAround(const vec3 &centre, float halfSize)
{
    vec3 half(halfSize, halfSize, halfSize);
    return AABox(centre - half, centre + half);
}

#endif
