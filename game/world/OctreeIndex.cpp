#include "game/world/OctreeIndex.h"

#include "game/world/Actor.h"

#include <algorithm>
#include <cmath>

namespace {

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
    return int(std::min(std::floor(cells * offset / width), cells - 1.0));
}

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
    return node;
}

void OctreeIndex::findIdealInsertion(const AABox &bounds, int &x, int &y, int &z, int &depth) const
{
    const AABox &cube = m_root->strictBounds();
    float width = cube.high.x - cube.low.x;
    vec3 size = bounds.high - bounds.low;
    float halfSize = std::max({size.x, size.y, size.z}) * 0.5f;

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
    double cells = std::ldexp(1.0, depth);
    x = cellOf(cells, offset.x, width);
    y = cellOf(cells, offset.y, width);
    z = cellOf(cells, offset.z, width);
}

Octree *OctreeIndex::findBestFittingOctant(int x, int y, int z, int depth)
{
    Octree *node = m_root;
    depth = std::min(depth, int(DEPTH_LIMIT));
    int levels = std::min(depth, m_maxDepth);
    if (levels <= 0)
        return node;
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
    m_root->findVisible(frustum, callback, userData, cull);
}

void OctreeIndex::findVisible(const Sphere &sphere, OctreeCallback callback, void *userData,
                              bool cull) const
{
    m_root->findVisible(sphere, callback, userData, cull);
}
