/*
 * Answers whether two placed shapes overlap, and where, by handing them to Bullet. Meshes and
 * capsules are registered in one set, which decides what releaseShape may free and what the
 * destructor still has to. A mesh passes through createTriangleMesh, addFace and endBuild before
 * it has a Bullet shape; a capsule has one at once. collide lets DeepestContact pick a single
 * point and converts it back to the game's types.
 */
#include "game/collision/CollisionWorld.h"

#include "game/collision/CollisionShape.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

btVector3 toBullet(const vec3 &v)
{
    return btVector3(v.x, v.y, v.z);
}

vec3 fromBullet(const btVector3 &v)
{
    return vec3(float(v.x()), float(v.y()), float(v.z()));
}

btTransform toBullet(const matrix4 &m)
{
    // Bullet reads the sixteen values column by column, with the translation in elements 12 to 14,
    // so matrix4 must index that way.
    btScalar columns[16];
    for (int i = 0; i < 16; i++)
        columns[i] = m[i];
    btTransform transform;
    transform.setFromOpenGLMatrix(columns);
    return transform;
}

bool isFinite(const btVector3 &v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// Keeps the deepest overlapping point of a pair test. The library reports points of either
// object as object 0, so each point is turned around to the caller's order first.
class DeepestContact : public btCollisionWorld::ContactResultCallback
{
public:
    explicit DeepestContact(const btCollisionObject *first) : m_first(first) {}

    btScalar addSingleResult(btManifoldPoint &point, const btCollisionObjectWrapper *wrap0, int,
                             int index0, const btCollisionObjectWrapper *, int, int index1) override
    {
        btScalar distance = point.getDistance();
        // Written as a negation so that a NaN distance is dropped too, along with mere touching at
        // 0. Of distances -0.1, -0.3 and -0.2 the second is kept; an equal later one does not
        // replace it.
        if (!(distance < 0) || (found && distance >= deepest))
            return 0;
        // The library's normal lies on its object 1 and points towards object 0.
        bool inOrder = wrap0->getCollisionObject() == m_first;
        // In order, the normal points back at the caller's first shape, so it is negated. Swapped,
        // object 0 is the second shape: the normal already points into it, and its surface point
        // is the one on A.
        btVector3 normal = inOrder ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
        btVector3 position = inOrder ? point.m_positionWorldOnB : point.m_positionWorldOnA;
        if (!isFinite(normal) || !isFinite(position))
            return 0;
        found = true;
        deepest = distance;
        contactNormal = normal;
        contactPoint = position;
        firstIndex = inOrder ? index0 : index1;
        secondIndex = inOrder ? index1 : index0;
        return 0;
    }

    bool found = false;
    btScalar deepest = 0;
    btVector3 contactNormal;
    btVector3 contactPoint;
    int firstIndex = -1;
    int secondIndex = -1;

private:
    const btCollisionObject *m_first;
};

int faceAttribute(const CollisionShape *shape, int face)
{
    if (shape->kind != CollisionShape::TriangleMesh || face < 0 || face >= shape->attributes.size())
        return -1;
    return shape->attributes[face];
}

} // namespace

// Declaration order matters: world keeps pointers to the three members above it, so it must be
// built after them and destroyed before them.
struct CollisionWorld::Private
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    AABox size;
    QSet<CollisionShape *> shapes;
};

CollisionWorld::CollisionWorld() : d(new Private) {}

CollisionWorld::~CollisionWorld()
{
    qDeleteAll(d->shapes);
}

void CollisionWorld::setWorldSize(const vec3 &low, const vec3 &high)
{
    d->size = AABox(low, high);
}

const AABox &CollisionWorld::worldSize() const
{
    return d->size;
}

CollisionShape *CollisionWorld::createTriangleMesh()
{
    auto *mesh = new CollisionShape(this, CollisionShape::TriangleMesh);
    mesh->building = true;
    mesh->triangles.reset(new btTriangleMesh());
    d->shapes.insert(mesh);
    return mesh;
}

bool CollisionWorld::addFace(CollisionShape *mesh, const vec3 vertices[3], int attribute)
{
    if (!mesh || mesh->world != this || !mesh->building)
        return false;
    mesh->triangles->addTriangle(toBullet(vertices[0]), toBullet(vertices[1]),
                                 toBullet(vertices[2]), false);
    mesh->attributes.append(attribute);
    return true;
}

bool CollisionWorld::endBuild(CollisionShape *mesh)
{
    if (!mesh || mesh->world != this || !mesh->building)
        return false;
    // From here addFace and a second endBuild fail, so the triangles stay as the tree saw them.
    // The Bullet shape only refers to them, which is why the mesh keeps both.
    mesh->building = false;
    // The tree cannot be built over no faces; an empty mesh simply touches nothing.
    if (mesh->triangles->getNumTriangles() > 0)
        mesh->shape.reset(new btBvhTriangleMeshShape(mesh->triangles.get(), true));
    return true;
}

CollisionShape *CollisionWorld::createCapsule(float radius, float height)
{
    radius = std::max(radius, 0.0f);
    // Bullet wants the length between the cap centres. Radius 1 and height 6 give 4, spanning -3
    // to 3 with the caps; radius 1 and height 1 give 0, a sphere.
    float cylinder = std::max(height - 2.0f * radius, 0.0f);
    auto *capsule = new CollisionShape(this, CollisionShape::Capsule);
    capsule->shape.reset(new btCapsuleShapeX(radius, cylinder));
    d->shapes.insert(capsule);
    return capsule;
}

bool CollisionWorld::collide(const CollisionShape *a, const matrix4 &matrixA,
                             const CollisionShape *b, const matrix4 &matrixB,
                             CollisionContact &contact)
{
    if (!a || !b || a->world != this || b->world != this || !a->shape || !b->shape)
        return false;
    // These objects are never added to the world; they last for this one test and only borrow the
    // shapes.
    btCollisionObject objectA;
    objectA.setCollisionShape(a->shape.get());
    objectA.setWorldTransform(toBullet(matrixA));
    btCollisionObject objectB;
    objectB.setCollisionShape(b->shape.get());
    objectB.setWorldTransform(toBullet(matrixB));

    DeepestContact result(&objectA);
    d->world.contactPairTest(&objectA, &objectB, result);
    if (!result.found)
        return false;
    contact.point = fromBullet(result.contactPoint);
    contact.normal = fromBullet(result.contactNormal);
    contact.penetration = float(-result.deepest);
    contact.attribute = faceAttribute(b, result.secondIndex);
    if (contact.attribute < 0)
        contact.attribute = faceAttribute(a, result.firstIndex);
    return true;
}

void CollisionWorld::releaseShape(CollisionShape *shape)
{
    // Taken out of the set before the delete, so the destructor does not free it again.
    if (!shape || shape->world != this || !d->shapes.remove(shape))
        return;
    delete shape;
}

int CollisionWorld::shapeCount() const
{
    return d->shapes.size();
}
