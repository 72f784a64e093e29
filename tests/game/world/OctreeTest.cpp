/*
 * Checks the loose octree that stores actors by size and position and answers visibility queries.
 * An actor goes to a cell chosen from the width and centre of its box, and a node's loose bounds
 * extend past its strict cube so that the box still fits. The tests first pin down the cell
 * arithmetic and the descent, then the order and culling of queries, and last compare queries with
 * a plain test of each box.
 */
#include "core/math/Frustum.h"
#include "core/math/Sphere.h"
#include "game/world/OctreeIndex.h"
#include "tests/game/world/TestActor.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QVector>

#include <memory>
#include <random>
#include <vector>

namespace {

// A side of 1024 halves exactly in float down to the cells used here, so bounds can be compared
// with EXPECT_EQ.
const AABox WORLD(vec3(0, 0, 0), vec3(1024, 1024, 1024));

// The userData pointer must be the address of a QVector<Actor *>; results are appended and earlier
// ones stay.
void collect(Actor *actor, void *userData)
{
    static_cast<QVector<Actor *> *>(userData)->append(actor);
}

template <typename Volume>
QVector<Actor *> query(const OctreeIndex &index, const Volume &volume, bool cull)
{
    QVector<Actor *> found;
    index.findVisible(volume, collect, &found, cull);
    return found;
}

// Two corners are enough, because the low and high corners bound the inner box on each axis.
bool boxWithin(const AABox &outer, const AABox &inner)
{
    return outer.contains(inner.low) && outer.contains(inner.high);
}

// The cube runs from the smallest low coordinate, -5, to the largest high one, 10, on all axes.
// Its side is 15, and the loose bounds add half of that on each side: -5 - 7.5 = -12.5 and 10 +
// 7.5 = 17.5.
TEST(OctreeIndex, RootIsTheCubeAroundTheBounds)
{
    OctreeIndex index(AABox(vec3(-5, 2, 0), vec3(10, 3, 7)), 8);
    const AABox &root = index.root()->strictBounds();
    for (float low : {root.low.x, root.low.y, root.low.z})
        EXPECT_EQ(low, -5.0f);
    for (float high : {root.high.x, root.high.y, root.high.z})
        EXPECT_EQ(high, 10.0f);
    EXPECT_EQ(index.root()->looseBounds().low.x, -12.5f);
    EXPECT_EQ(index.root()->looseBounds().high.y, 17.5f);
}

// Bit 0 of the child number picks the upper half in x, bit 1 in y and bit 2 in z. Child 5 is
// binary 101, so its low corner is (512, 0, 512).
TEST(Octree, ChildIndexBitsPickTheUpperHalves)
{
    OctreeIndex index(WORLD, 8);
    Octree *root = index.root();
    struct Case
    {
        int child;
        vec3 low;
    } cases[] = {{0, {0, 0, 0}},   {1, {512, 0, 0}},   {2, {0, 512, 0}},
                 {4, {0, 0, 512}}, {5, {512, 0, 512}}, {7, {512, 512, 512}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.child);
        Octree *child = root->createChild(c.child);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(root->child(c.child), child);
        // Creating a child that exists returns it, so its contents can't be lost.
        EXPECT_EQ(root->createChild(c.child), child);
        EXPECT_EQ(child->index(), &index);
        EXPECT_EQ(child->strictBounds().low.x, c.low.x);
        EXPECT_EQ(child->strictBounds().low.y, c.low.y);
        EXPECT_EQ(child->strictBounds().low.z, c.low.z);
        EXPECT_EQ(child->strictBounds().high.x, c.low.x + 512);
        EXPECT_EQ(child->strictBounds().high.y, c.low.y + 512);
        EXPECT_EQ(child->strictBounds().high.z, c.low.z + 512);
    }
    // Child 3 is valid but was not created; 8 and -1 are outside the range 0 to 7.
    EXPECT_EQ(root->child(3), nullptr);
    EXPECT_EQ(root->child(8), nullptr);
    EXPECT_EQ(root->child(-1), nullptr);
    EXPECT_EQ(root->createChild(8), nullptr);
    EXPECT_EQ(root->createChild(-1), nullptr);
}

// The depth is the deepest level whose cells are at least as wide as the box. A half size of 10
// gives width 20, which fits cells of 32 at depth 5, and 100 / 32 gives cell 3. A box wider than
// the cube, or with its centre outside, gives depth -1 and goes to the root. Depth stops at 30 for
// a box of no size, which keeps the coordinates within an int. A centre on the upper face would
// give cell 32 and is held at 31.
TEST(OctreeIndex, InsertionCellFollowsSizeAndCentre)
{
    struct Case
    {
        const char *name;
        vec3 centre;
        float halfSize;
        int depth;
        int x, y, z;
        float nodeSize;
    } cases[] = {
        {"cells of 32", {100, 100, 100}, 10, 5, 3, 3, 3, 32},
        {"half the cube", {512, 512, 512}, 256, 1, 1, 1, 1, 512},
        {"as wide as the cube", {512, 512, 512}, 512, 0, 0, 0, 0, 1024},
        {"wider than half the cube", {100, 900, 500}, 600, -1, 0, 0, 0, 1024},
        // Below maxDepth 8 the actor stays at level 8, in the cell of its leading bits.
        {"small", {1000, 10, 500}, 1, 9, 500, 5, 250, 4},
        {"no size", {1000, 10, 500}, 0, 30, 1048576000, 10485760, 524288000, 4},
        {"centre on the upper faces", {1024, 1024, 1024}, 10, 5, 31, 31, 31, 32},
        {"centre outside the cube", {-50, 100, 100}, 10, -1, 0, 0, 0, 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OctreeIndex index(WORLD, 8);
        TestActor actor(cubeAround(c.centre, c.halfSize));
        // No case expects -7, so a value that findIdealInsertion leaves unset makes the test fail.
        int x = -7, y = -7, z = -7, depth = -7;
        index.findIdealInsertion(actor.boundsAA(), x, y, z, depth);
        EXPECT_EQ(depth, c.depth);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(z, c.z);

        Octree *node = index.add(&actor);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->actors(), QVector<Actor *>{&actor});
        EXPECT_EQ(node->strictBounds().high.x - node->strictBounds().low.x, c.nodeSize);
        // The centre is in the strict cell and the box is no wider than the cell, so half a cell
        // of margin is enough to hold it.
        EXPECT_TRUE(boxWithin(node->looseBounds(), actor.boundsAA()));
    }
}

// Each step down takes one bit of x, y and z, highest first. Three steps to child 0 shrink the
// cube to 0 to 128; two steps to child 7 then raise the low corner to 64 and to 96.
TEST(OctreeIndex, DescentFollowsTheCoordinateBits)
{
    OctreeIndex index(WORLD, 8);
    TestActor actor(cubeAround(vec3(100, 100, 100), 10));
    Octree *node = index.add(&actor);
    // Bits 4 to 0 of 3 are 0, 0, 0, 1, 1.
    Octree *expected = index.root()->child(0)->child(0)->child(0)->child(7)->child(7);
    EXPECT_EQ(node, expected);
    EXPECT_EQ(node->strictBounds().low.x, 96.0f);
    EXPECT_EQ(node->strictBounds().high.z, 128.0f);

    // At depth 0 or less the coordinates don't matter.
    EXPECT_EQ(index.findBestFittingOctant(5, 5, 5, 0), index.root());
    EXPECT_EQ(index.findBestFittingOctant(5, 5, 5, -1), index.root());
    EXPECT_EQ(index.add(nullptr), nullptr);

    // A shallower index keeps the leading bits only.
    OctreeIndex shallow(WORLD, 2);
    Octree *top = shallow.add(&actor);
    EXPECT_EQ(top, shallow.root()->child(0)->child(0));
}

TEST(OctreeIndex, UnculledQueryReportsEveryActorOnceChildrenFirst)
{
    OctreeIndex index(WORLD, 8);
    TestActor large(cubeAround(vec3(512, 512, 512), 600));
    TestActor small(cubeAround(vec3(900, 900, 900), 2));
    TestActor medium(cubeAround(vec3(100, 100, 100), 40));
    TestActor smallToo(cubeAround(vec3(901, 902, 901), 2));
    index.add(&large);
    Octree *cell = index.add(&small);
    index.add(&medium);
    // Both centres fall into the cell from 900 to 904, so the query order within one node is
    // tested too.
    ASSERT_EQ(index.add(&smallToo), cell);
    // Far away from everything: with culling nothing is found, without it everything.
    Sphere elsewhere(vec3(-5000, -5000, -5000), 1);
    EXPECT_TRUE(query(index, elsewhere, true).isEmpty());
    Frustum frustum;
    // The eye is outside the cube on the low x side and looks further away from it.
    frustum.setEye(vec3(-5000, 0, 0));
    frustum.setFocus(vec3(-6000, 0, 0));
    frustum.setUp(vec3(0, 0, 1));
    frustum.update();
    EXPECT_TRUE(query(index, frustum, true).isEmpty());

    // Nodes in child order, each node's actors in the order added, the root's last.
    QVector<Actor *> expected{&medium, &small, &smallToo, &large};
    EXPECT_EQ(query(index, elsewhere, false), expected);
    EXPECT_EQ(query(index, frustum, false), expected);
}

TEST(OctreeIndex, IntersectingNodeReportsOnlyActorsNotOutside)
{
    OctreeIndex index(WORLD, 8);
    // Both are stored in the root, which the sphere intersects.
    TestActor near(cubeAround(vec3(0, 0, 0), 513));
    TestActor far(cubeAround(vec3(1024, 1024, 1024), 513));
    ASSERT_EQ(index.add(&near), index.root());
    ASSERT_EQ(index.add(&far), index.root());
    // The sphere is outside the strict cube but inside the loose bounds, which start at -512. The
    // first box reaches down to -513 and holds it; the second starts at 511.
    EXPECT_EQ(query(index, Sphere(vec3(-400, -400, -400), 10), true), QVector<Actor *>{&near});
}

// Queries see what was added after an earlier query, and a node's own query covers only its
// subtree.
TEST(OctreeIndex, QueriesFollowLaterAdditionsAndStayWithinTheirNode)
{
    OctreeIndex index(WORLD, 8);
    TestActor first(cubeAround(vec3(100, 100, 100), 10));
    TestActor second(cubeAround(vec3(900, 900, 900), 10));
    Octree *firstNode = index.add(&first);
    // The loose root's corners are about 1774 from its centre, so radius 2000 encloses the whole
    // tree.
    const Sphere everything(vec3(512, 512, 512), 2000);
    EXPECT_EQ(query(index, everything, true), QVector<Actor *>{&first});
    index.add(&second);
    EXPECT_EQ(query(index, everything, true), (QVector<Actor *>{&first, &second}));
    // An empty node must add nothing to the result.
    index.root()->createChild(3);
    EXPECT_EQ(query(index, everything, false), (QVector<Actor *>{&first, &second}));

    QVector<Actor *> below;
    firstNode->findVisible(everything, collect, &below, true);
    EXPECT_EQ(below, QVector<Actor *>{&first});
    Octree unindexed(WORLD, nullptr);
    unindexed.findVisible(everything, collect, &below, false);
    // The list was not cleared, so the 1 is the earlier find and the node without an index added
    // nothing.
    EXPECT_EQ(below.size(), 1);
}

// Against testing every box one by one, over random actors and views.
TEST(OctreeIndex, CulledQueryMatchesTestingEveryBox)
{
    // A fixed seed gives the same generator sequence in each run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(0.0f, 1024.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Declared before the index, so the actors outlive the index that points to them.
    std::vector<std::unique_ptr<TestActor>> actors;
    OctreeIndex index(WORLD, 8);
    for (int i = 0; i < 3000; i++) {
        // Mostly small, some up to the size of the whole cube.
        float u = unit(random);
        // Nine in ten half sizes are below 18; the rest range up to 500.
        float halfSize = u < 0.9f ? u * 20.0f : (u - 0.9f) * 5000.0f;
        actors.emplace_back(new TestActor(
            cubeAround(vec3(position(random), position(random), position(random)), halfSize)));
        index.add(actors.back().get());
    }

    // Equal sizes of list and set show that no actor was reported twice. A box that only
    // intersects the volume is expected as well, since just OUTSIDE excludes it.
    auto check = [&](const auto &volume) {
        QVector<Actor *> found = query(index, volume, true);
        QSet<Actor *> unique(found.begin(), found.end());
        EXPECT_EQ(unique.size(), found.size());
        QSet<Actor *> expected;
        for (const auto &actor : actors) {
            if (volume.containsAABox(actor->boundsAA()) != OUTSIDE)
                expected.insert(actor.get());
        }
        EXPECT_EQ(unique, expected);
        return expected.size();
    };

    int seen = 0;
    for (int view = 0; view < 20; view++) {
        SCOPED_TRACE(view);
        Frustum frustum;
        frustum.setAspect(1.5f);
        frustum.setFarPlane(100.0f + unit(random) * 600.0f);
        frustum.setEye(vec3(position(random), position(random), position(random)));
        frustum.setFocus(vec3(position(random), position(random), position(random)));
        frustum.setUp(vec3(0, 0, 1));
        frustum.update();
        seen += check(frustum);
        seen += check(Sphere(vec3(position(random), position(random), position(random)),
                             unit(random) * 300.0f));
    }
    // The views are not all empty.
    EXPECT_GT(seen, 1000);
}

} // namespace
