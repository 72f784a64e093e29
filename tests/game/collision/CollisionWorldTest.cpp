#include "game/collision/CollisionWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const float RADIUS = 1.0f;
const float HEIGHT = 6.0f;

// Stands the capsule's x axis upright, as characters do.
matrix4 upright(const vec3 &position)
{
    return matrix4::translate(position) * matrix4::rotate(90.0f, 0, 1, 0);
}

matrix4 identity()
{
    matrix4 m;
    m.setIdentity();
    return m;
}

vec3 correctionOf(const CollisionContact &contact)
{
    return contact.normal * -contact.penetration;
}

class CollisionWorldTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Floor at z = 0 made of two faces, and a wall in the plane x = 5.
        floor = world.createTriangleMesh();
        addQuad(floor, vec3(-10, -10, 0), vec3(10, -10, 0), vec3(10, 10, 0), vec3(-10, 10, 0), 7);
        ASSERT_TRUE(world.endBuild(floor));
        wall = world.createTriangleMesh();
        addQuad(wall, vec3(5, -10, -10), vec3(5, 10, -10), vec3(5, 10, 10), vec3(5, -10, 10), 3);
        ASSERT_TRUE(world.endBuild(wall));
        capsule = world.createCapsule(RADIUS, HEIGHT);
    }

    // Faces a, b, c with the attribute and a, c, d with the next one.
    void addQuad(CollisionShape *mesh, vec3 a, vec3 b, vec3 c, vec3 d, int attribute)
    {
        const vec3 first[3] = {a, b, c};
        const vec3 second[3] = {a, c, d};
        ASSERT_TRUE(world.addFace(mesh, first, attribute));
        ASSERT_TRUE(world.addFace(mesh, second, attribute + 1));
    }

    CollisionWorld world;
    CollisionShape *floor = nullptr;
    CollisionShape *wall = nullptr;
    CollisionShape *capsule = nullptr;
};

TEST_F(CollisionWorldTest, CorrectionSeparatesCapsuleFromMesh)
{
    struct Case
    {
        const char *name;
        bool wallMesh;
        matrix4 placement;
        bool touches;
        vec3 correction;
    } cases[] = {
        // Upright, its lower cap 0.1 into the floor: lifted out.
        {"resting into floor", false, upright(vec3(2, 3, 2.9f)), true, vec3(0, 0, 0.1f)},
        {"sunk deeper", false, upright(vec3(-4, 1, 2.5f)), true, vec3(0, 0, 0.5f)},
        {"clear of floor", false, upright(vec3(0, 0, 3.05f)), false, vec3()},
        // Unrotated, the capsule lies along x: at this height it does not reach the floor.
        {"lying above floor", false, matrix4::translate(0, 0, 2.9f), false, vec3()},
        {"lying into floor", false, matrix4::translate(0, 0, 0.8f), true, vec3(0, 0, 0.2f)},
        // Upright, 0.5 through the wall's face: pushed back sideways.
        {"against wall", true, upright(vec3(4.5f, 0, 0)), true, vec3(-0.5f, 0, 0)},
        {"beside wall", true, upright(vec3(3.9f, 0, 0)), false, vec3()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CollisionShape *mesh = c.wallMesh ? wall : floor;
        CollisionContact contact;
        ASSERT_EQ(world.collide(capsule, c.placement, mesh, identity(), contact), c.touches);
        if (!c.touches)
            continue;
        EXPECT_NEAR(std::sqrt(contact.normal.lengthSquared()), 1.0f, 1e-4f);
        vec3 correction = correctionOf(contact);
        EXPECT_NEAR(correction.x, c.correction.x, 2e-3f);
        EXPECT_NEAR(correction.y, c.correction.y, 2e-3f);
        EXPECT_NEAR(correction.z, c.correction.z, 2e-3f);

        // Once corrected, the capsule no longer overlaps.
        matrix4 moved = matrix4::translate(correction * 1.01f) * c.placement;
        CollisionContact after;
        if (world.collide(capsule, moved, mesh, identity(), after)) {
            EXPECT_LT(after.penetration, 1e-3f);
        }
    }
}

TEST_F(CollisionWorldTest, ContactLiesOnTheMeshAndNamesItsFace)
{
    CollisionContact contact;
    // Over the face a, b, c of the floor (below its diagonal y = x).
    ASSERT_TRUE(world.collide(capsule, upright(vec3(5, -5, 2.8f)), floor, identity(), contact));
    EXPECT_EQ(contact.attribute, 7);
    EXPECT_NEAR(contact.point.x, 5.0f, 1e-2f);
    EXPECT_NEAR(contact.point.y, -5.0f, 1e-2f);
    EXPECT_NEAR(contact.point.z, 0.0f, 1e-2f);
    ASSERT_TRUE(world.collide(capsule, upright(vec3(-5, 5, 2.8f)), floor, identity(), contact));
    EXPECT_EQ(contact.attribute, 8);

    // With the mesh first, the normal points from the floor into the capsule.
    ASSERT_TRUE(world.collide(floor, identity(), capsule, upright(vec3(5, -5, 2.8f)), contact));
    EXPECT_EQ(contact.attribute, 7);
    EXPECT_NEAR(contact.normal.z, 1.0f, 1e-3f);
    EXPECT_NEAR(contact.penetration, 0.2f, 2e-3f);
}

TEST_F(CollisionWorldTest, UnfinishedOrEmptyMeshTouchesNothing)
{
    CollisionShape *open = world.createTriangleMesh();
    const vec3 face[3] = {vec3(-10, -10, 0), vec3(10, -10, 0), vec3(0, 10, 0)};
    ASSERT_TRUE(world.addFace(open, face, 0));
    CollisionShape *empty = world.createTriangleMesh();
    ASSERT_TRUE(world.endBuild(empty));

    CollisionContact contact;
    EXPECT_FALSE(world.collide(capsule, upright(vec3(0, 0, 2.5f)), open, identity(), contact));
    EXPECT_FALSE(world.collide(capsule, upright(vec3(0, 0, 2.5f)), empty, identity(), contact));
    EXPECT_FALSE(world.collide(capsule, upright(vec3(0, 0, 2.5f)), nullptr, identity(), contact));

    // A built mesh and a capsule take no faces.
    EXPECT_FALSE(world.addFace(empty, face, 1));
    EXPECT_FALSE(world.addFace(capsule, face, 1));
    EXPECT_FALSE(world.endBuild(empty));
    ASSERT_TRUE(world.endBuild(open));
    EXPECT_TRUE(world.collide(capsule, upright(vec3(0, 0, 2.5f)), open, identity(), contact));
}

TEST_F(CollisionWorldTest, ShapesAreReleasedOnTheirOwnWorldOnly)
{
    CollisionWorld other;
    CollisionShape *foreign = other.createCapsule(RADIUS, HEIGHT);
    CollisionContact contact;
    EXPECT_FALSE(world.collide(foreign, upright(vec3(0, 0, 2.5f)), floor, identity(), contact));

    EXPECT_EQ(world.shapeCount(), 3);
    world.releaseShape(foreign);
    world.releaseShape(nullptr);
    EXPECT_EQ(world.shapeCount(), 3);
    EXPECT_EQ(other.shapeCount(), 1);
    world.releaseShape(capsule);
    EXPECT_EQ(world.shapeCount(), 2);
    // The rest is freed with the worlds.
}

} // namespace
