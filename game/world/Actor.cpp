/*
 * Holds an actor's collision shape together with its world, so that replacing the shape or
 * destroying the actor releases it there.
 */
#include "game/world/Actor.h"

#include "game/collision/CollisionWorld.h"

Actor::Actor(ActorType type, Zone *zone) : m_type(type), m_zone(zone) {}

Actor::~Actor()
{
    clearShape();
}

void Actor::setShape(CollisionWorld *world, CollisionShape *shape)
{
    // Releasing first would leave the actor with a released shape.
    if (shape == m_shape && world == m_shapeWorld)
        return;
    clearShape();
    m_shape = shape;
    m_shapeWorld = shape ? world : nullptr;
}

void Actor::clearShape()
{
    if (m_shape && m_shapeWorld)
        m_shapeWorld->releaseShape(m_shape);
    m_shape = nullptr;
    m_shapeWorld = nullptr;
}
