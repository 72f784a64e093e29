/*
 * Places actors in a loose octree by size and centre, and answers frustum and sphere queries from
 * a flat copy of it. Adding computes the ideal cell, walks down to its node and marks the copy
 * stale; the next query rebuilds the copy before reading it. Both kinds of query share one
 * templated walk, and the test class supplies the state passed from parent to child. The copy is
 * mutable and rebuilt inside const queries, so a first query after a change must not run beside
 * another.
 */
#include "game/world/OctreeIndex.h"

#include "core/math/Sphere.h"
#include "game/world/Actor.h"
#include "game/world/FrustumBoxTest.h"

#include <algorithm>
#include <cmath>

namespace {

// Bounds from (-10, 0, 5) to (20, 30, 8) give a cube from -10 to 30 on each axis.
AABox rootCube(const AABox &bounds)
{
    float low = std::min(
        {bounds.low.x, bounds.low.y, bounds.low.z, bounds.high.x, bounds.high.y, bounds.high.z});
    float high = std::max(
        {bounds.low.x, bounds.low.y, bounds.low.z, bounds.high.x, bounds.high.y, bounds.high.z});
    return AABox(vec3(low, low, low), vec3(high, high, high));
}

// Also false for NaN.
bool withinCube(const vec3 &offset, float width)
{
    return width > 0.0f && offset.x >= 0.0f && offset.x <= width && offset.y >= 0.0f &&
           offset.y <= width && offset.z >= 0.0f && offset.z <= width;
}

// A centre on the cube's upper face belongs to the last cell, not to one past it.
int cellOf(double cells, float offset, float width)
{
    // With 4 cells over a width of 8, an offset of 5 gives cell 2, and an offset of 8 gives 4, cut
    // to 3. The product is a double because a float cannot tell apart the cells of the deepest
    // levels.
    return int(std::min(std::floor(cells * offset / width), cells - 1.0));
}

// Offers the same State, node and actor members as FrustumBoxTest, which the templated walk relies
// on.
class SphereTest
{
public:
    // Whether the container was wholly inside, or crossed the sphere's surface.
    enum State
    {
        INSIDE,
        UNTESTED
    };

    explicit SphereTest(const Sphere &sphere) : m_sphere(sphere) {}

    bool node(const AABox &box, State &state) const
    {
        const TestResult result = m_sphere.containsAABox(box);
        if (result == OUTSIDE)
            return false;
        // The class's own INSIDE hides the global test result of that name, hence the leading
        // colons. A crossed box leaves its children to be tested in full.
        state = result == ::INSIDE ? INSIDE : UNTESTED;
        return true;
    }

    // The state is ignored, since a sphere has no separate planes that could be skipped.
    bool actor(const AABox &box, State) const { return m_sphere.containsAABox(box) != OUTSIDE; }

private:
    const Sphere &m_sphere;
};

} // namespace

OctreeIndex::OctreeIndex(const AABox &bounds, int maxDepth)
    : m_root(new Octree(rootCube(bounds), this)), m_maxDepth(maxDepth)
{}

OctreeIndex::~OctreeIndex()
{
    delete m_root;
}

Octree *OctreeIndex::add(Actor *actor)
{
    if (!actor)
        return nullptr;
    int x, y, z, depth;
    findIdealInsertion(actor->boundsAA(), x, y, z, depth);
    Octree *node = findBestFittingOctant(x, y, z, depth);
    node->m_actors.append(actor);
    // Needed even when no node was created, because the actor may have joined an existing one.
    m_flatValid = false;
    return node;
}

void OctreeIndex::findIdealInsertion(const AABox &bounds, int &x, int &y, int &z, int &depth) const
{
    const AABox &cube = m_root->strictBounds();
    float width = cube.high.x - cube.low.x;
    vec3 size = bounds.high - bounds.low;
    float halfSize = std::max({size.x, size.y, size.z}) * 0.5f;

    // Here cell is half the width of a node at the depth being tried. In a cube 8 wide, an actor
    // 1.5 wide has half-size 0.75; 4, 2 and 1 pass and 0.5 fails, so the depth is 2, with nodes 2
    // wide. A half-size above 4 leaves -1.
    depth = -1;
    for (float cell = width * 0.5f; cell >= halfSize && depth < DEPTH_LIMIT; cell *= 0.5f)
        depth++;

    x = y = z = 0;
    vec3 offset = bounds.center() - cube.low;
    if (!withinCube(offset, width)) {
        depth = -1;
        return;
    }
    if (depth < 0)
        return;
    // 2 to the power of depth cells lie along each axis, so depth 2 has 4.
    double cells = std::ldexp(1.0, depth);
    x = cellOf(cells, offset.x, width);
    y = cellOf(cells, offset.y, width);
    z = cellOf(cells, offset.z, width);
}

Octree *OctreeIndex::findBestFittingOctant(int x, int y, int z, int depth)
{
    Octree *node = m_root;
    depth = std::min(depth, int(DEPTH_LIMIT));
    // This also keeps the shift below from being negative, as depth is at least 1 once levels is.
    int levels = std::min(depth, m_maxDepth);
    if (levels <= 0)
        return node;
    // The top bit of a coordinate picks the half at the first level. For depth 2 and cell (2, 0,
    // 1), the path is child 1, then child 4. The mask starts from the depth, not from the levels,
    // so a walk cut short by the maximum depth ends at an ancestor of the ideal cell.
    unsigned mask = 1u << (depth - 1);
    for (int level = 0; level < levels; level++) {
        int i = ((unsigned(x) & mask) ? 1 : 0) + ((unsigned(y) & mask) ? 2 : 0) +
                ((unsigned(z) & mask) ? 4 : 0);
        node = node->createChild(i);
        mask >>= 1;
    }
    return node;
}

void OctreeIndex::findVisible(const Frustum &frustum, OctreeCallback callback, void *userData,
                              bool cull) const
{
    findVisibleFrom(m_root, frustum, callback, userData, cull);
}

void OctreeIndex::findVisible(const Sphere &sphere, OctreeCallback callback, void *userData,
                              bool cull) const
{
    findVisibleFrom(m_root, sphere, callback, userData, cull);
}

void OctreeIndex::findVisibleFrom(const Octree *from, const Frustum &frustum,
                                  OctreeCallback callback, void *userData, bool cull) const
{
    query(from, FrustumBoxTest(frustum), cull, callback, userData);
}

void OctreeIndex::findVisibleFrom(const Octree *from, const Sphere &sphere, OctreeCallback callback,
                                  void *userData, bool cull) const
{
    query(from, SphereTest(sphere), cull, callback, userData);
}

template <typename Test>
void OctreeIndex::query(const Octree *from, const Test &test, bool cull, OctreeCallback callback,
                        void *userData) const
{
    if (!callback)
        return;
    // Must come before the starting node's flat index is read, since that index is set here. A
    // callback must not add an actor and then query again: the rebuild would clear the arrays
    // still being walked.
    flatten();
    visit(from->m_flatIndex, cull ? Test::UNTESTED : Test::INSIDE, test, callback, userData);
}

// A node is tested only while its parent was not wholly inside; below one that is, every actor
// is reported. The actors of the root may reach beyond its loose box, so they are tested on
// every plane, as the root itself is.
template <typename Test>
void OctreeIndex::visit(unsigned i, typename Test::State state, const Test &test,
                        OctreeCallback callback, void *userData) const
{
    const FlatNode &node = m_flatNodes[i];
    // The test narrows this call's own copy of the state, which the children then inherit;
    // siblings do not affect each other.
    if (state != Test::INSIDE && !test.node(node.looseBounds, state))
        return;
    // Each step jumps over a whole subtree. If node 1 ends at 3, the next sibling is node 3.
    for (unsigned child = i + 1; child < node.end; child = m_flatNodes[child].end)
        visit(child, state, test, callback, userData);
    Actor *const *actors = m_flatActors.data();
    // The node's own test may just have changed the state to INSIDE, in which case its actors need
    // no test.
    if (state == Test::INSIDE) {
        for (unsigned a = node.firstActor; a < node.actorEnd; a++)
            callback(actors[a], userData);
        return;
    }
    const typename Test::State actorState = i == 0 ? Test::UNTESTED : state;
    const AABox *bounds = m_actorBounds.data();
    for (unsigned a = node.firstActor; a < node.actorEnd; a++) {
        if (test.actor(bounds[a], actorState))
            callback(actors[a], userData);
    }
}

void OctreeIndex::flatten() const
{
    if (m_flatValid)
        return;
    m_flatNodes.clear();
    m_actorBounds.clear();
    m_flatActors.clear();
    // The root may not be left out, as the walk recognises it by position 0.
    flattenNode(m_root, false);
    m_flatValid = true;
}

// A node below the root with no actors of its own and a single child is left out of the copy:
// its child's box lies within its own, so testing the child alone decides the same. A query from
// such a node starts at that child.
void OctreeIndex::flattenNode(Octree *node, bool mayPassOn) const
{
    if (mayPassOn && node->m_actors.isEmpty()) {
        Octree *only = nullptr;
        int children = 0;
        for (Octree *child : node->m_children) {
            if (child) {
                only = child;
                children++;
            }
        }
        // The child may pass on in turn, so a whole chain of such nodes shrinks to its last one.
        // The index is copied after the recursion has set it.
        if (children == 1) {
            flattenNode(only, true);
            node->m_flatIndex = only->m_flatIndex;
            return;
        }
    }
    const unsigned i = unsigned(m_flatNodes.size());
    node->m_flatIndex = i;
    m_flatNodes.push_back(FlatNode{node->looseBounds(), 0, 0, 0});
    for (Octree *child : node->m_children) {
        if (child)
            flattenNode(child, true);
    }
    // Taken only now, because adding the children can move the vector's storage and would leave an
    // earlier reference dangling.
    FlatNode &flat = m_flatNodes[i];
    flat.end = unsigned(m_flatNodes.size());
    // The children have already added their actors, so the array follows the order in which a walk
    // reports them.
    flat.firstActor = unsigned(m_flatActors.size());
    for (Actor *actor : node->m_actors) {
        m_flatActors.push_back(actor);
        // Kept in step with the actor array, so one index serves both. The box is a copy, and a
        // later change to the actor's bounds would go unseen until the next rebuild.
        m_actorBounds.push_back(actor->boundsAA());
    }
    flat.actorEnd = unsigned(m_flatActors.size());
}
