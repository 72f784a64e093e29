/*
 * Derives the planes and corners of a view volume from camera settings and tests points and boxes
 * against them. The setters only mark the cached geometry dirty, and update() rebuilds it once for
 * any number of changes. projection() and camera() read the settings directly, so they need no
 * update().
 */
#include "core/math/Frustum.h"

#include <cmath>

void Frustum::setAspect(float aspect)
{
    m_aspect = aspect;
    m_dirty = true;
}

void Frustum::setFarPlane(float distance)
{
    m_far = distance;
    m_dirty = true;
}

void Frustum::setEye(const vec3 &eye)
{
    m_eye = eye;
    m_dirty = true;
}

void Frustum::setFocus(const vec3 &focus)
{
    m_focus = focus;
    m_dirty = true;
}

void Frustum::setUp(const vec3 &up)
{
    m_up = up;
    m_dirty = true;
}

matrix4 Frustum::projection() const
{
    return matrix4::perspective(m_fov, m_aspect, m_near, m_far);
}

matrix4 Frustum::camera() const
{
    return matrix4::lookAt(m_eye, m_focus, m_up);
}

void Frustum::update()
{
    if (!m_dirty)
        return;
    // Half the view height at distance 1, as m_fov is the full vertical angle: 45 degrees gives
    // about 0.414, so 0.0414 at a near distance of 0.1.
    float t = float(std::tan(m_fov * 0.5 * M_PI / 180.0));
    float nh = t * m_near;
    float nw = m_aspect * nh;
    float fh = t * m_far;
    float fw = m_aspect * fh;

    // z points from the focus back to the eye, hence the subtractions below. The eye must differ
    // from the focus and m_up must not be parallel to z, or a zero vector gets normalised.
    vec3 z = (m_eye - m_focus).normalized();
    vec3 x = vec3::cross(m_up, z).normalized();
    vec3 y = vec3::cross(z, x);

    vec3 nc = m_eye - z * m_near;
    vec3 fc = m_eye - z * m_far;

    m_corners[0] = nc - x * nw - y * nh;
    m_corners[1] = nc + x * nw - y * nh;
    m_corners[2] = nc + x * nw + y * nh;
    m_corners[3] = nc - x * nw + y * nh;
    m_corners[4] = fc - x * fw - y * fh;
    m_corners[5] = fc + x * fw - y * fh;
    m_corners[6] = fc + x * fw + y * fh;
    m_corners[7] = fc - x * fw + y * fh;

    vec3 top = nc + y * nh;
    vec3 bottom = nc - y * nh;
    vec3 left = nc - x * nw;
    vec3 right = nc + x * nw;
    // The four side planes pass through the eye. Opposite sides swap the operands of the cross
    // product to keep both normals pointing inwards.
    m_planes[TOP_PLANE] = Plane(top, vec3::cross((top - m_eye).normalized(), x));
    m_planes[BOTTOM_PLANE] = Plane(bottom, vec3::cross(x, (bottom - m_eye).normalized()));
    m_planes[LEFT_PLANE] = Plane(left, vec3::cross((left - m_eye).normalized(), y));
    m_planes[RIGHT_PLANE] = Plane(right, vec3::cross(y, (right - m_eye).normalized()));
    m_planes[NEAR_PLANE] = Plane(nc, -z);
    m_planes[FAR_PLANE] = Plane(fc, z);
    m_dirty = false;
}

TestResult Frustum::containsPoint(const vec3 &v) const
{
    for (const Plane &plane : m_planes) {
        if (plane.distance(v) < 0.0f)
            return OUTSIDE;
    }
    return INSIDE;
}

TestResult Frustum::containsBox(const vec3 corners[8]) const
{
    bool intersecting = false;
    for (const Plane &plane : m_planes) {
        int inFront = 0;
        for (int i = 0; i < 8; i++) {
            if (plane.distance(corners[i]) >= 0.0f)
                inFront++;
        }
        // One plane with every corner behind it proves the box outside. A box beyond an edge of
        // the volume may pass this for each plane and count as INTERSECTING.
        if (inFront == 0)
            return OUTSIDE;
        if (inFront < 8)
            intersecting = true;
    }
    return intersecting ? INTERSECTING : INSIDE;
}

TestResult Frustum::containsAABox(const AABox &box) const
{
    bool intersecting = false;
    for (const Plane &plane : m_planes) {
        // If even the corner farthest along the normal is behind the plane, the whole box is.
        if (plane.distance(box.posVertex(plane.n())) < 0.0f)
            return OUTSIDE;
        if (plane.distance(box.negVertex(plane.n())) < 0.0f)
            intersecting = true;
    }
    return intersecting ? INTERSECTING : INSIDE;
}
