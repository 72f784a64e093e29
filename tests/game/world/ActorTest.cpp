/*
 * Checks an actor's initial state and its ownership of a collision shape, using the world's shape
 * count to see when shapes are released.
 */
#include "game/collision/CollisionWorld.h"
#include "tests/game/world/TestActor.h"

#include <gtest/gtest.h>

namespace {

TEST(Actor, StartsWithoutShapeAtTheOrigin)
{
    Actor actor(Actor::Light, nullptr);
    EXPECT_EQ(actor.type(), Actor::Light);
    EXPECT_EQ(actor.zone(), nullptr);
    EXPECT_EQ(actor.shape(), nullptr);
    EXPECT_EQ(actor.location().x, 0.0f);
    EXPECT_EQ(actor.location().y, 0.0f);
    EXPECT_EQ(actor.location().z, 0.0f);
    // Low equal to high means a box without extent.
    EXPECT_EQ(actor.boundsAA().low.x, actor.boundsAA().high.x);
    EXPECT_EQ(actor.boundsAA().low.z, actor.boundsAA().high.z);
}

TEST(Actor, ReleasesItsShapeOnItsWorld)
{
    CollisionWorld world;
    auto *actor = new TestActor();
    actor->setShape(&world, world.createCapsule(1.0f, 6.0f));
    // A new shape replaces the old one, which is released.
    actor->setShape(&world, world.createCapsule(1.0f, 4.0f));
    EXPECT_EQ(world.shapeCount(), 1);
    actor->clearShape();
    EXPECT_EQ(actor->shape(), nullptr);
    EXPECT_EQ(world.shapeCount(), 0);
    // Clearing twice must be harmless.
    actor->clearShape();

    // The actor is on the heap so that it can be deleted while the world is still there to count
    // shapes.
    actor->setShape(&world, world.createCapsule(1.0f, 6.0f));
    ASSERT_NE(actor->shape(), nullptr);
    delete actor;
    EXPECT_EQ(world.shapeCount(), 0);
}

} // namespace
