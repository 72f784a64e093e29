#ifndef TARVANE_GAME_COLLISION_COLLISIONSHAPE_H
#define TARVANE_GAME_COLLISION_COLLISIONSHAPE_H

#include <QVector>

#include <btBulletCollisionCommon.h>

#include <memory>

class CollisionWorld;

// Inside of the collision layer: callers outside it only hold pointers to this type.
class CollisionShape
{
public:
    enum Kind
    {
        TriangleMesh,
        Capsule
    };

    CollisionShape(CollisionWorld *world, Kind kind) : world(world), kind(kind) {}

    CollisionWorld *const world;
    const Kind kind;
    // Faces may be added until the mesh is built.
    bool building = false;
    // Triangle meshes: the faces, and one attribute for each face in the order added.
    std::unique_ptr<btTriangleMesh> triangles;
    QVector<int> attributes;
    // Null for a mesh still being built or built without faces: such a mesh touches nothing.
    std::unique_ptr<btCollisionShape> shape;
};

#endif
