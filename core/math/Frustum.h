#ifndef TARVANE_CORE_MATH_FRUSTUM_H
#define TARVANE_CORE_MATH_FRUSTUM_H

#include "core/math/AABox.h"
#include "core/math/Matrix4.h"
#include "core/math/Plane.h"
#include "core/math/TestResult.h"
#include "core/math/Vectors.h"

// View volume of a perspective camera. update() must run after a change before the planes,
// the corners or the tests are used.
class Frustum
{
public:
    enum PlaneIndex
    {
        TOP_PLANE = 0,
        BOTTOM_PLANE = 1,
        LEFT_PLANE = 2,
        RIGHT_PLANE = 3,
        NEAR_PLANE = 4,
        FAR_PLANE = 5
    };

    Frustum() = default;

    float fieldOfView() const { return m_fov; }
    float nearPlane() const { return m_near; }
    float aspect() const { return m_aspect; }
    void setAspect(float aspect);
    float farPlane() const { return m_far; }
    void setFarPlane(float distance);
    const vec3 &eye() const { return m_eye; }
    void setEye(const vec3 &eye);
    const vec3 &focus() const { return m_focus; }
    void setFocus(const vec3 &focus);
    const vec3 &up() const { return m_up; }
    void setUp(const vec3 &up);

    matrix4 projection() const;
    matrix4 camera() const;

    void update();

    // Six planes with their normals pointing into the volume, in PlaneIndex order.
    const Plane *planes() const { return m_planes; }
    // The near corners, then the far corners, each counter-clockwise from bottom left.
    const vec3 *corners() const { return m_corners; }

    TestResult containsPoint(const vec3 &v) const;
    TestResult containsBox(const vec3 corners[8]) const;
    TestResult containsAABox(const AABox &box) const;

private:
    float m_fov = 45.0f;
    float m_aspect = 1.0f;
    float m_near = 0.1f;
    float m_far = 100.0f;
    vec3 m_eye;
    vec3 m_focus;
    vec3 m_up;
    Plane m_planes[6];
    vec3 m_corners[8];
    bool m_dirty = true;
};

#endif
