/*
 * Implements the longer vector operations and hands the quaternion work to Qt. The two local
 * helpers convert on the way in and out, moving the scalar part between last place here and first
 * place in Qt's constructor.
 */
#include "core/math/Vectors.h"

#include <QQuaternion>
#include <QVector3D>
#include <cmath>

namespace {

QQuaternion toQt(const vec4 &q)
{
    return QQuaternion(q.w, q.x, q.y, q.z);
}

vec4 fromQt(const QQuaternion &q)
{
    return vec4(q.x(), q.y(), q.z(), q.scalar());
}

} // namespace

vec3 vec3::normalized() const
{
    float length = std::sqrt(lengthSquared());
    return vec3(x / length, y / length, z / length);
}

vec3 vec3::cross(const vec3 &a, const vec3 &b)
{
    return vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

vec3 vec3::normal(const vec3 &a, const vec3 &b, const vec3 &c)
{
    // Counter-clockwise corners face the viewer: (0,0,0), (1,0,0), (0,1,0) give +Z.
    return cross(b - a, c - a).normalized();
}

vec4 vec4::multiply(const vec4 &a, const vec4 &b)
{
    // As a rotation, the product applies b first and then a.
    return fromQt(toQt(a) * toQt(b));
}

vec3 vec4::rotatedVec(const vec3 &v) const
{
    QVector3D r = toQt(*this).rotatedVector(QVector3D(v.x, v.y, v.z));
    return vec3(r.x(), r.y(), r.z());
}

vec4 vec4::slerp(const vec4 &a, const vec4 &b, float t)
{
    return fromQt(QQuaternion::slerp(toQt(a), toQt(b), t));
}

vec4 vec4::quatFromEuler(const vec3 &angles)
{
    QQuaternion qx = QQuaternion::fromAxisAndAngle(QVector3D(1, 0, 0), angles.x);
    QQuaternion qy = QQuaternion::fromAxisAndAngle(QVector3D(0, 1, 0), angles.y);
    QQuaternion qz = QQuaternion::fromAxisAndAngle(QVector3D(0, 0, 1), angles.z);
    // Applied to a vector, this turns about Z first, then Y, then X.
    return fromQt(qx * qy * qz);
}
