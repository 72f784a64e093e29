#ifndef TARVANE_CORE_MATH_MATRIX4_H
#define TARVANE_CORE_MATH_MATRIX4_H

#include "core/math/Vectors.h"

#include <array>

class QMatrix4x4;

// 4 × 4 float matrix, column-major: element (row r, column c) at index 4c + r.
class matrix4
{
public:
    // The zero matrix, not the identity.
    matrix4() = default;
    matrix4(const QMatrix4x4 &m);

    float &operator[](int index) { return d[index]; }
    float operator[](int index) const { return d[index]; }
    const float *data() const { return d; }
    float *data() { return d; }

    void clear();
    void setIdentity();
    void transpose();
    std::array<vec4, 4> columns() const;

    // Projective transform of (v, 1).
    vec3 map(const vec3 &v) const;
    matrix4 operator*(const matrix4 &m) const;

    QMatrix4x4 toQMatrix() const;

    static matrix4 translate(float x, float y, float z);
    static matrix4 translate(const vec3 &v);
    static matrix4 scale(float x, float y, float z);
    // Angle in degrees; the axis is used without normalising it.
    static matrix4 rotate(float angle, float x, float y, float z);
    static matrix4 rotate(const vec4 &q);
    static matrix4 perspective(float fovy, float aspect, float nearPlane, float farPlane);
    static matrix4 ortho(float left, float right, float bottom, float top, float nearPlane,
                         float farPlane);
    static matrix4 lookAt(const vec3 &eye, const vec3 &center, const vec3 &up);

private:
    float d[16] = {};
};

#endif
