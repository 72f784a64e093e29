#ifndef TARVANE_GAME_WORLD_FRUSTUMBOXTEST_H
#define TARVANE_GAME_WORLD_FRUSTUMBOXTEST_H

#include "core/math/AABox.h"
#include "core/math/Frustum.h"

// The frustum's box test, as Frustum::containsAABox makes it, inline for the loops that run it
// over thousands of boxes a frame. A box is outside when its corner farthest along a plane's
// normal lies behind that plane, and wholly inside when its nearest corner lies in front of all.
//
// The tree walk of the octree keeps a mask of the planes a box's container crosses: only those
// are tested, and a plane is dropped once the box lies wholly on its inner side, so an empty
// mask means wholly inside.
class FrustumBoxTest
{
public:
    typedef unsigned State;
    static const State INSIDE = 0;
    static const State UNTESTED = 0x3F;

    explicit FrustumBoxTest(const Frustum &frustum) : m_planes(frustum.planes()) {}

    bool outside(const AABox &box) const
    {
        for (int p = 0; p < 6; p++) {
            if (m_planes[p].distance(positiveCorner(m_planes[p].n(), box)) < 0.0f)
                return true;
        }
        return false;
    }

    // False when the box is outside; otherwise narrows the mask.
    bool node(const AABox &box, State &mask) const
    {
        for (int p = 0; p < 6; p++) {
            if (!(mask & (1u << p)))
                continue;
            const vec3 &n = m_planes[p].n();
            if (m_planes[p].distance(positiveCorner(n, box)) < 0.0f)
                return false;
            const vec3 negative(n.x < 0.0f ? box.high.x : box.low.x,
                                n.y < 0.0f ? box.high.y : box.low.y,
                                n.z < 0.0f ? box.high.z : box.low.z);
            if (m_planes[p].distance(negative) >= 0.0f)
                mask &= ~(1u << p);
        }
        return true;
    }

    bool actor(const AABox &box, State mask) const { return node(box, mask); }

private:
    static vec3 positiveCorner(const vec3 &n, const AABox &box)
    {
        return vec3(n.x > 0.0f ? box.high.x : box.low.x, n.y > 0.0f ? box.high.y : box.low.y,
                    n.z > 0.0f ? box.high.z : box.low.z);
    }

    const Plane *m_planes;
};

#endif
