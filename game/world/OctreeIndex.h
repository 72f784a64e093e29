#ifndef TARVANE_GAME_WORLD_OCTREEINDEX_H
#define TARVANE_GAME_WORLD_OCTREEINDEX_H

#include "core/math/AABox.h"
#include "game/world/Octree.h"

class Actor;
class Frustum;
class Sphere;

// Loose octree over a cube. Each actor is stored once, in the deepest node whose cells are at
// least twice as wide as the actor's half-size, found from the actor's centre; so its box
// always lies within the node's loose box. Actors are never moved or removed.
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
    Octree *m_root;
    int m_maxDepth;
};

#endif
