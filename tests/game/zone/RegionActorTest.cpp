/*
 * Checks region actors, which keep the characters in a region and build its collision shape from a
 * mesh, and the light actor made without a source. The shape tests share a small floor of two
 * triangles whose flags decide which of them is solid. They load the region's shape and collide a
 * standing capsule with it at chosen points. The collision world comes from the zone of the test
 * host and is shared by the capsule and the region shapes.
 */
#include "tests/support/TestPackHost.h"

#include "core/wld/fragments/MeshDefFragment.h"
#include "game/collision/CollisionWorld.h"
#include "game/model/WLDMesh.h"
#include "game/zone/LightActor.h"
#include "game/zone/RegionActor.h"
#include "game/zone/Zone.h"

#include <gtest/gtest.h>

namespace {

// A square floor from (-10, -10) to (10, 10) at height 0 in two polygons, placed by center.
void makeFloor(MeshDefFragment &def, quint16 firstFlags, quint16 secondFlags)
{
    def.center = vec3(0, 0, 0);
    // In quarter units, so that collision that skips the scale shows.
    def.positions = {{-40, -40, 0}, {40, -40, 0}, {40, 40, 0}, {-40, 40, 0}};
    // 40 × 0.25 = 10. If the scale were skipped, the floor would reach out to 40 and the capsule
    // at x = -15 would wrongly touch it.
    def.scale = 0.25f;
    // The diagonal splits the square: polygon 0 is the half where x > y, polygon 1 the half where
    // x < y.
    def.indices = {0, 1, 2, 0, 2, 3};
    // Bit 0x10 makes a polygon passable; 0 leaves it solid.
    def.polygonFlags = {firstFlags, secondFlags};
    def.boundingBox = AABox(vec3(-10, -10, 0), vec3(10, 10, 0));
}

matrix4 identity()
{
    matrix4 m;
    m.setIdentity();
    return m;
}

// The capsule's own axis lies along x, so a quarter turn about y stands it up. The turn is applied
// before the move, which keeps position as the capsule's centre.
matrix4 uprightCapsuleAt(const vec3 &position)
{
    return matrix4::translate(position) * matrix4::rotate(90.0f, 0, 1, 0);
}

class RegionActorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        world = host.zone()->collisionWorld();
        // Six units from end to end: with its centre at height 2.5 the lowest point is at 2.5 - 3
        // = -0.5, half a unit under the floor.
        capsule = world->createCapsule(1.0f, 6.0f);
    }

    // The capsule was created by hand and is given back while the host, and so its collision
    // world, still exists.
    void TearDown() override { world->releaseShape(capsule); }

    TestPackHost host;
    CollisionWorld *world = nullptr;
    CollisionShape *capsule = nullptr;
};

TEST_F(RegionActorTest, KeepsEachCharacterOnceInOrder)
{
    MeshDefFragment def;
    WLDMesh mesh(&def, 1);
    RegionActor region(&mesh, host.zone());
    // Only the addresses matter: the region stores and compares the pointers without looking
    // behind them, so plain integers can stand in for characters.
    int storage[3];
    auto *a = reinterpret_cast<CharacterActor *>(&storage[0]);
    auto *b = reinterpret_cast<CharacterActor *>(&storage[1]);
    auto *c = reinterpret_cast<CharacterActor *>(&storage[2]);

    region.addCharacter(a);
    region.addCharacter(b);
    // Adding a again neither stores it twice nor moves it behind b.
    region.addCharacter(a);
    region.addCharacter(c);
    EXPECT_EQ(region.characters(), QVector<CharacterActor *>({a, b, c}));

    region.removeCharacter(b);
    EXPECT_EQ(region.characters(), QVector<CharacterActor *>({a, c}));
    // Removing a character that is not there changes nothing.
    region.removeCharacter(b);
    EXPECT_EQ(region.characters(), QVector<CharacterActor *>({a, c}));
}

TEST_F(RegionActorTest, TakesBoundsFromItsMesh)
{
    MeshDefFragment def;
    makeFloor(def, 0, 0);
    // Set after makeFloor, which puts the centre at the origin.
    def.center = vec3(100, 0, 5);
    WLDMesh mesh(&def, 4);
    RegionActor region(&mesh, host.zone());
    EXPECT_EQ(region.type(), Actor::Region);
    EXPECT_EQ(region.regionType(), NormalRegion);
    EXPECT_EQ(region.zonePointID(), 0u);
    // The mesh's box is relative to its centre: x starts at 100 - 10 = 90, and the flat floor lies
    // at 0 + 5 = 5.
    EXPECT_FLOAT_EQ(region.boundsAA().low.x, 90.0f);
    EXPECT_FLOAT_EQ(region.boundsAA().high.y, 10.0f);
    EXPECT_FLOAT_EQ(region.boundsAA().high.z, 5.0f);
}

TEST_F(RegionActorTest, ShapeIsBuiltOnceFromTheSolidPolygons)
{
    MeshDefFragment def;
    // The first polygon (x > y half) is passable.
    makeFloor(def, 0x10, 0);
    WLDMesh mesh(&def, 1);
    RegionActor region(&mesh, host.zone());
    // The shape is not made with the actor but by the first loadShape; later calls return the same
    // one, so the world's count grows by one only.
    EXPECT_EQ(region.shape(), nullptr);
    const int before = world->shapeCount();

    CollisionShape *shape = region.loadShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(region.shape(), shape);
    EXPECT_EQ(region.loadShape(), shape);
    EXPECT_EQ(world->shapeCount(), before + 1);

    CollisionContact contact;
    // Sinking 0.5 into the solid polygon: a contact tagged with polygon 1.
    EXPECT_TRUE(
        world->collide(capsule, uprightCapsuleAt(vec3(-5, 5, 2.5f)), shape, identity(), contact));
    // The number is the polygon's place in the mesh, not among the solid ones; otherwise this
    // would be 0, as polygon 0 is left out.
    EXPECT_EQ(contact.attribute, 1);
    // Over the passable polygon: none.
    EXPECT_FALSE(
        world->collide(capsule, uprightCapsuleAt(vec3(5, -5, 2.5f)), shape, identity(), contact));
    // Beyond the floor's edge: none.
    EXPECT_FALSE(
        world->collide(capsule, uprightCapsuleAt(vec3(-15, 5, 2.5f)), shape, identity(), contact));
}

TEST_F(RegionActorTest, AllPassablePolygonsGiveAnEmptyShape)
{
    MeshDefFragment def;
    // 0x11 carries another bit beside 0x10, so the passable bit must be tested by itself and not
    // by comparing the whole value.
    makeFloor(def, 0x10, 0x11);
    WLDMesh mesh(&def, 1);
    RegionActor region(&mesh, host.zone());
    CollisionShape *shape = region.loadShape();
    // A region without solid polygons still gets a shape, just one that nothing touches. The
    // capsule stands on the diagonal, where either polygon would be hit if it were kept.
    ASSERT_NE(shape, nullptr);
    CollisionContact contact;
    EXPECT_FALSE(
        world->collide(capsule, uprightCapsuleAt(vec3(0, 0, 2.5f)), shape, identity(), contact));
}

TEST_F(RegionActorTest, NoShapeWithoutMeshOrZone)
{
    MeshDefFragment def;
    makeFloor(def, 0, 0);
    WLDMesh mesh(&def, 1);
    // Without a zone there is no collision world to build in, and without a mesh there are no
    // polygons; both give null instead of failing.
    RegionActor homeless(&mesh, nullptr);
    EXPECT_EQ(homeless.loadShape(), nullptr);
    RegionActor empty(nullptr, host.zone());
    EXPECT_EQ(empty.loadShape(), nullptr);
}

TEST(LightActorTest, NullSourceGivesABlackPointAtTheOrigin)
{
    LightActor light(nullptr, 7);
    EXPECT_EQ(light.lightID(), 7);
    EXPECT_EQ(light.params().bounds.radius, 0.0f);
    EXPECT_EQ(light.params().color.x, 0.0f);
    EXPECT_EQ(light.location().x, 0.0f);
    EXPECT_EQ(light.boundsAA().high.z, 0.0f);
}

} // namespace
