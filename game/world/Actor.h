#ifndef TARVANE_GAME_WORLD_ACTOR_H
#define TARVANE_GAME_WORLD_ACTOR_H

#include "core/math/AABox.h"
#include "core/math/Vectors.h"

class CollisionShape;
class CollisionWorld;
class Zone;

// Base of every placed or indexed thing of a zone.
class Actor
{
public:
    enum ActorType
    {
        Region = 1,
        Object = 2,
        Character = 3,
        Light = 4
    };

    Actor(ActorType type, Zone *zone);
    virtual ~Actor();
    Actor(const Actor &) = delete;
    Actor &operator=(const Actor &) = delete;

    ActorType type() const { return m_type; }
    Zone *zone() const { return m_zone; }
    const vec3 &location() const { return m_location; }
    const AABox &boundsAA() const { return m_bounds; }
    // Null until a subclass gives the actor a shape.
    CollisionShape *shape() const { return m_shape; }

protected:
    // The actor keeps the world with the shape, so that it can release the shape without
    // reaching back into its zone. A previous shape is released first.
    void setShape(CollisionWorld *world, CollisionShape *shape);
    void clearShape();

    vec3 m_location;
    AABox m_bounds;

private:
    ActorType m_type;
    Zone *m_zone;
    CollisionShape *m_shape = nullptr;
    CollisionWorld *m_shapeWorld = nullptr;
};

#endif
