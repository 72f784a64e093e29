#ifndef TARVANE_GAME_COLLISION_COLLISIONWORLD_H
#define TARVANE_GAME_COLLISION_COLLISIONWORLD_H

#include "core/math/AABox.h"
#include "core/math/Matrix4.h"
#include "core/math/Vectors.h"
#include "game/collision/CollisionContact.h"

#include <memory>

class CollisionShape;

// The collision layer: static triangle meshes, capsules and a pairwise contact test. The world
// code reaches the underlying physics library only through this class.
// Shapes belong to the world that created them and must be released on it; whatever is still
// alive when the world is destroyed is freed with it, so release shapes before that.
class CollisionWorld
{
public:
    CollisionWorld();
    ~CollisionWorld();
    CollisionWorld(const CollisionWorld &) = delete;
    CollisionWorld &operator=(const CollisionWorld &) = delete;

    // The box the world's shapes live in. Contact tests are exact anywhere; the size is kept
    // for the world's owner.
    void setWorldSize(const vec3 &low, const vec3 &high);
    const AABox &worldSize() const;

    // A static triangle soup. Faces are kept as given, without welding or reordering; the mesh
    // takes part in contact tests once endBuild has been called.
    CollisionShape *createTriangleMesh();
    // False when mesh is not a triangle mesh of this world that is still being built.
    bool addFace(CollisionShape *mesh, const vec3 vertices[3], int attribute);
    bool endBuild(CollisionShape *mesh);

    // A capsule whose axis is the shape's local x axis; height is its full length, caps
    // included, so it spans x = -height/2 to height/2 (at least the sphere of the radius).
    CollisionShape *createCapsule(float radius, float height);

    // Tests a, placed by matrixA, against b, placed by matrixB (rigid transforms). True when
    // they overlap; contact then receives the deepest point of the overlap.
    bool collide(const CollisionShape *a, const matrix4 &matrixA, const CollisionShape *b,
                 const matrix4 &matrixB, CollisionContact &contact);

    // Frees a shape of this world; null and shapes of other worlds are ignored.
    void releaseShape(CollisionShape *shape);

    // Shapes created and not yet released.
    int shapeCount() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

#endif
