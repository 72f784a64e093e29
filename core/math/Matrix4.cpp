/*
 * Builds and combines transforms for column vectors, with the translation in elements 12 to 14. In
 * a product the right-hand matrix acts first. QMatrix4x4 stores its values in the same order, so
 * conversion either way is a straight copy. The builders start from the zero matrix and fill in
 * just the elements they need.
 */
#include "core/math/Matrix4.h"

#include <QMatrix4x4>
#include <QQuaternion>
#include <cmath>
#include <utility>

matrix4::matrix4(const QMatrix4x4 &m)
{
    const float *values = m.constData();
    for (int i = 0; i < 16; i++)
        d[i] = values[i];
}

void matrix4::clear()
{
    for (float &value : d)
        value = 0.0f;
}

void matrix4::setIdentity()
{
    clear();
    d[0] = d[5] = d[10] = d[15] = 1.0f;
}

void matrix4::transpose()
{
    for (int c = 0; c < 4; c++) {
        // Starting past the diagonal swaps each pair once; a full loop would swap everything back.
        for (int r = c + 1; r < 4; r++)
            std::swap(d[4 * c + r], d[4 * r + c]);
    }
}

std::array<vec4, 4> matrix4::columns() const
{
    std::array<vec4, 4> result;
    for (int c = 0; c < 4; c++)
        result[c] = vec4(d[4 * c], d[4 * c + 1], d[4 * c + 2], d[4 * c + 3]);
    return result;
}

vec3 matrix4::map(const vec3 &v) const
{
    float x = d[0] * v.x + d[4] * v.y + d[8] * v.z + d[12];
    float y = d[1] * v.x + d[5] * v.y + d[9] * v.z + d[13];
    float z = d[2] * v.x + d[6] * v.y + d[10] * v.z + d[14];
    // w stays 1 for translations, rotations and scales, but is -z after perspective(), where the
    // division does the foreshortening. It must not be zero.
    float w = d[3] * v.x + d[7] * v.y + d[11] * v.z + d[15];
    return vec3(x / w, y / w, z / w);
}

matrix4 matrix4::operator*(const matrix4 &m) const
{
    matrix4 result;
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            float sum = 0.0f;
            // Row r of this matrix times column c of m.
            for (int k = 0; k < 4; k++)
                sum += d[4 * k + r] * m.d[4 * c + k];
            result.d[4 * c + r] = sum;
        }
    }
    return result;
}

QMatrix4x4 matrix4::toQMatrix() const
{
    QMatrix4x4 result;
    // The non-const data() marks the matrix as general, so Qt takes no identity shortcuts.
    float *values = result.data();
    for (int i = 0; i < 16; i++)
        values[i] = d[i];
    return result;
}

matrix4 matrix4::translate(float x, float y, float z)
{
    matrix4 m;
    m.setIdentity();
    m.d[12] = x;
    m.d[13] = y;
    m.d[14] = z;
    return m;
}

matrix4 matrix4::translate(const vec3 &v)
{
    return translate(v.x, v.y, v.z);
}

matrix4 matrix4::scale(float x, float y, float z)
{
    matrix4 m;
    m.d[0] = x;
    m.d[5] = y;
    m.d[10] = z;
    m.d[15] = 1.0f;
    return m;
}

matrix4 matrix4::rotate(float angle, float x, float y, float z)
{
    double radians = angle * M_PI / 180.0;
    float c = float(std::cos(radians));
    float s = float(std::sin(radians));
    float h = 1.0f - c;
    matrix4 m;
    // 90 degrees about (0, 0, 1) gives c = 0, s = 1 and h = 1, so d[1] = 1 and d[4] = -1: the X
    // axis turns onto the Y axis.
    m.d[0] = c + h * x * x;
    m.d[1] = h * x * y + s * z;
    m.d[2] = h * x * z - s * y;
    m.d[4] = h * x * y - s * z;
    m.d[5] = c + h * y * y;
    m.d[6] = h * y * z + s * x;
    m.d[8] = h * x * z + s * y;
    m.d[9] = h * y * z - s * x;
    m.d[10] = c + h * z * z;
    m.d[15] = 1.0f;
    return m;
}

matrix4 matrix4::rotate(const vec4 &q)
{
    QMatrix4x4 m;
    // QQuaternion takes the scalar part first, while vec4 keeps it last.
    m.rotate(QQuaternion(q.w, q.x, q.y, q.z));
    return matrix4(m);
}

matrix4 matrix4::perspective(float fovy, float aspect, float nearPlane, float farPlane)
{
    matrix4 m;
    // Degenerate input yields the zero matrix, not the identity; map() through it would divide by
    // zero.
    if (farPlane == nearPlane || aspect == 0.0f)
        return m;
    double a = fovy * 0.5 * M_PI / 180.0;
    double s = std::sin(a);
    if (std::fabs(s) < 1e-16)
        return m;
    float f = float(std::cos(a) / s);
    // With fovy 90, near 1 and far 3, f is 1, d[10] is -2 and d[14] is -3. A point at z = -1 then
    // maps to depth -1, and one at z = -3 to (6 - 3) / 3 = 1.
    m.d[0] = f / aspect;
    m.d[5] = f;
    m.d[10] = -(nearPlane + farPlane) / (farPlane - nearPlane);
    m.d[11] = -1.0f;
    m.d[14] = -2.0f * nearPlane * farPlane / (farPlane - nearPlane);
    return m;
}

matrix4 matrix4::ortho(float left, float right, float bottom, float top, float nearPlane,
                       float farPlane)
{
    matrix4 m;
    if (left == right || bottom == top || nearPlane == farPlane)
        return m;
    // Maps each range onto -1 to 1: for left 0 and right 800 the factor is 0.0025 and the offset
    // -1, so 800 lands on 1.
    m.d[0] = 2.0f / (right - left);
    m.d[5] = 2.0f / (top - bottom);
    m.d[10] = -2.0f / (farPlane - nearPlane);
    m.d[12] = -(left + right) / (right - left);
    m.d[13] = -(bottom + top) / (top - bottom);
    m.d[14] = -(nearPlane + farPlane) / (farPlane - nearPlane);
    m.d[15] = 1.0f;
    return m;
}

matrix4 matrix4::lookAt(const vec3 &eye, const vec3 &center, const vec3 &up)
{
    vec3 f = (center - eye).normalized();
    vec3 s = vec3::cross(f, up).normalized();
    // Recomputed at right angles to the view direction, so the given up vector may be tilted,
    // though not parallel to it.
    vec3 u = vec3::cross(s, f);
    matrix4 rotation;
    // The camera axes go into the rows, which makes this the inverse of the camera's own rotation.
    rotation.d[0] = s.x;
    rotation.d[4] = s.y;
    rotation.d[8] = s.z;
    rotation.d[1] = u.x;
    rotation.d[5] = u.y;
    rotation.d[9] = u.z;
    rotation.d[2] = -f.x;
    rotation.d[6] = -f.y;
    rotation.d[10] = -f.z;
    rotation.d[15] = 1.0f;
    // The translation acts first, bringing the eye to the origin before the axes are turned.
    return rotation * translate(-eye);
}
