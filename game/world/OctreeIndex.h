#ifndef TARVANE_GAME_WORLD_OCTREEINDEX_H
#define TARVANE_GAME_WORLD_OCTREEINDEX_H

#include "core/math/AABox.h"
#include "game/world/Octree.h"

#include <vector>

class Actor;
class Frustum;
class Sphere;

// Loose octree over a cube. Each actor is stored once, in the deepest node whose cells are at
// least twice as wide as the actor's half-size, found from the actor's centre; so its box
// always lies within the node's loose box. Actors are never moved or removed.
//
// Queries run on a flat copy of the tree, built on the first query after a change: the nodes in
// the order a query visits them, each with its loose box and the end of its subtree, and the
// actors' boxes in one array in node order; nodes below the root that only lead to one child are
// left out. A frustum query tests a node only against the planes that its parent crosses, since a
// child's loose box lies within its parent's.
class OctreeIndex
{
public:
    // Levels below this are never used: cell coordinates must fit an int, and an actor of no
    // size must not descend for ever.
    static const int DEPTH_LIMIT = 30;

    // The root cube spans the lowest to the highest coordinate of bounds on every axis.
    OctreeIndex(const AABox &bounds, int maxDepth);
    ~OctreeIndex();
    OctreeIndex(const OctreeIndex &) = delete;
    OctreeIndex &operator=(const OctreeIndex &) = delete;

    Octree *root() const { return m_root; }
    int maxDepth() const { return m_maxDepth; }

    // The actor's bounds must be final. Returns the node that stores it; null for no actor.
    Octree *add(Actor *actor);

    // The cell for a box: its depth (-1 when the box is wider than half the cube, counting the
    // root as level 0) and its coordinates at that depth. A box whose centre lies outside the
    // cube gets depth -1 too, since no smaller node's loose box would hold it.
    void findIdealInsertion(const AABox &bounds, int &x, int &y, int &z, int &depth) const;
    // Descends along the bits of the cell coordinates, creating nodes on the way, and stops at
    // maxDepth; a depth of 0 or less gives the root.
    Octree *findBestFittingOctant(int x, int y, int z, int depth);

    void findVisible(const Frustum &frustum, OctreeCallback callback, void *userData,
                     bool cull) const;
    void findVisible(const Sphere &sphere, OctreeCallback callback, void *userData,
                     bool cull) const;

private:
    friend class Octree;

    struct FlatNode
    {
        AABox looseBounds;
        // One past the last node of the subtree; the children follow the node in order.
        unsigned end;
        unsigned firstActor;
        unsigned actorEnd;
    };

    void findVisibleFrom(const Octree *from, const Frustum &frustum, OctreeCallback callback,
                         void *userData, bool cull) const;
    void findVisibleFrom(const Octree *from, const Sphere &sphere, OctreeCallback callback,
                         void *userData, bool cull) const;
    template <typename Test>
    void visit(unsigned i, typename Test::State state, const Test &test, OctreeCallback callback,
               void *userData) const;
    template <typename Test>
    void query(const Octree *from, const Test &test, bool cull, OctreeCallback callback,
               void *userData) const;
    void flatten() const;
    void flattenNode(Octree *node, bool mayPassOn) const;

    Octree *m_root;
    int m_maxDepth;
    mutable bool m_flatValid = false;
    mutable std::vector<FlatNode> m_flatNodes;
    mutable std::vector<AABox> m_actorBounds;
    mutable std::vector<Actor *> m_flatActors;
};

#endif
