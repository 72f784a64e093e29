/*
 * Creates the nodes of the tree on demand and passes queries on to the index, which walks its own
 * flat copy. A node owns its children but not its actors.
 */
#include "game/world/Octree.h"

#include "game/world/OctreeIndex.h"

Octree::Octree(const AABox &strictBounds, OctreeIndex *index)
    : m_strictBounds(strictBounds), m_looseBounds(strictBounds), m_index(index)
{
    // A cube from 0 to 8 gets loose bounds from -4 to 12.
    m_looseBounds.scaleCenter(2.0f);
}

Octree::~Octree()
{
    for (Octree *child : m_children)
        delete child;
}

Octree *Octree::child(int i) const
{
    if (i < 0 || i > 7)
        return nullptr;
    return m_children[i];
}

Octree *Octree::createChild(int i)
{
    if (i < 0 || i > 7)
        return nullptr;
    if (m_children[i])
        return m_children[i];
    // The box starts as the lower half on each axis. In a cube from 0 to 8, child 5 sets bits 0
    // and 2, giving x 4 to 8, y 0 to 4 and z 4 to 8.
    vec3 centre = m_strictBounds.center();
    AABox box(m_strictBounds.low, centre);
    if (i & 1) {
        box.low.x = centre.x;
        box.high.x = m_strictBounds.high.x;
    }
    if (i & 2) {
        box.low.y = centre.y;
        box.high.y = m_strictBounds.high.y;
    }
    if (i & 4) {
        box.low.z = centre.z;
        box.high.z = m_strictBounds.high.z;
    }
    m_children[i] = new Octree(box, m_index);
    // The new node has no place in the flat copy yet; its index is still 0, which is the root's.
    if (m_index)
        m_index->m_flatValid = false;
    return m_children[i];
}

void Octree::findVisible(const Frustum &frustum, OctreeCallback callback, void *userData,
                         bool cull) const
{
    if (m_index)
        m_index->findVisibleFrom(this, frustum, callback, userData, cull);
}

void Octree::findVisible(const Sphere &sphere, OctreeCallback callback, void *userData,
                         bool cull) const
{
    if (m_index)
        m_index->findVisibleFrom(this, sphere, callback, userData, cull);
}
