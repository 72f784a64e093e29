#ifndef TARVANE_CORE_MATH_PLANE_H
#define TARVANE_CORE_MATH_PLANE_H

#include "core/math/Vectors.h"

class Plane
{
public:
    Plane() = default;
    // The normal is kept as given, not normalised.
    Plane(const vec3 &p, const vec3 &n) : m_p(p), m_n(n), m_d(-vec3::dot(n, p)) {}

    const vec3 &p() const { return m_p; }
    const vec3 &n() const { return m_n; }
    float d() const { return m_d; }

    // Positive on the side the normal points to.
    float distance(const vec3 &v) const { return vec3::dot(m_n, v) + m_d; }

private:
    vec3 m_p;
    vec3 m_n;
    float m_d = 0.0f;
};

#endif
