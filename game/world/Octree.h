#ifndef TARVANE_GAME_WORLD_OCTREE_H
#define TARVANE_GAME_WORLD_OCTREE_H

#include "core/math/AABox.h"

#include <QVector>

class Actor;
class Frustum;
class OctreeIndex;
class Sphere;

typedef void (*OctreeCallback)(Actor *actor, void *userData);

// A node of a loose octree: a cube whose actors all lie within the cube doubled about its
// centre. Child i takes the upper half of the cube on x when bit 0 of i is set, on y with
// bit 1 and on z with bit 2.
class Octree
{
public:
    Octree(const AABox &strictBounds, OctreeIndex *index);
    ~Octree();
    Octree(const Octree &) = delete;
    Octree &operator=(const Octree &) = delete;

    const AABox &strictBounds() const { return m_strictBounds; }
    const AABox &looseBounds() const { return m_looseBounds; }
    OctreeIndex *index() const { return m_index; }
    // Null for a child not created yet and for i outside 0 to 7.
    Octree *child(int i) const;
    // Returns the child already there rather than replacing it.
    Octree *createChild(int i);
    // Not owned; in the order added.
    const QVector<Actor *> &actors() const { return m_actors; }

    // Calls callback for every actor of this node and below that may lie in the volume, children
    // before the node's own actors; with cull false, for every actor. Runs on the index's flat
    // copy of the tree, so a node without an index reports nothing.
    void findVisible(const Frustum &frustum, OctreeCallback callback, void *userData,
                     bool cull) const;
    void findVisible(const Sphere &sphere, OctreeCallback callback, void *userData,
                     bool cull) const;

private:
    friend class OctreeIndex;

    AABox m_strictBounds;
    AABox m_looseBounds;
    OctreeIndex *m_index;
    Octree *m_children[8] = {};
    QVector<Actor *> m_actors;
    // Position in the index's flat copy of the tree, once it is built.
    unsigned m_flatIndex = 0;
};

#endif
