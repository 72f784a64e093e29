#ifndef TARVANE_CORE_MATH_VECTORS_H
#define TARVANE_CORE_MATH_VECTORS_H

struct vec2
{
    float x = 0.0f;
    float y = 0.0f;

    vec2() = default;
    vec2(float x, float y) : x(x), y(y) {}
};

struct vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    vec3() = default;
    vec3(float x, float y, float z) : x(x), y(y), z(z) {}
    vec3(const vec2 &xy, float z) : x(xy.x), y(xy.y), z(z) {}

    float lengthSquared() const { return x * x + y * y + z * z; }
    // No guard against a zero length: callers pass non-degenerate vectors.
    vec3 normalized() const;

    static float dot(const vec3 &a, const vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static vec3 cross(const vec3 &a, const vec3 &b);
    // Unit normal of the triangle a, b, c.
    static vec3 normal(const vec3 &a, const vec3 &b, const vec3 &c);
};

// Also a rotation quaternion: vector part (x, y, z), scalar part w.
struct vec4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    vec4() = default;
    vec4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    vec4(const vec3 &v) : x(v.x), y(v.y), z(v.z), w(1.0f) {}

    vec3 asVec3() const { return vec3(x, y, z); }

    static float dot(const vec4 &a, const vec4 &b)
    {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }

    // Hamilton product a·b.
    static vec4 multiply(const vec4 &a, const vec4 &b);
    // The quaternion is used as it is, without normalising it first.
    vec3 rotatedVec(const vec3 &v) const;
    static vec4 slerp(const vec4 &a, const vec4 &b, float t);
    // Qx · Qy · Qz with the angles in degrees about the X, Y and Z axes.
    static vec4 quatFromEuler(const vec3 &angles);
};

inline vec3 operator-(const vec3 &a)
{
    return vec3(-a.x, -a.y, -a.z);
}
inline vec3 operator+(const vec3 &a, const vec3 &b)
{
    return vec3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline vec3 operator-(const vec3 &a, const vec3 &b)
{
    return vec3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline vec3 operator*(const vec3 &a, float f)
{
    return vec3(a.x * f, a.y * f, a.z * f);
}
inline vec3 operator*(float f, const vec3 &a)
{
    return a * f;
}

inline vec4 operator-(const vec4 &a)
{
    return vec4(-a.x, -a.y, -a.z, -a.w);
}
inline vec4 operator+(const vec4 &a, const vec4 &b)
{
    return vec4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline vec4 operator-(const vec4 &a, const vec4 &b)
{
    return vec4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline vec4 operator*(const vec4 &a, float f)
{
    return vec4(a.x * f, a.y * f, a.z * f, a.w * f);
}
inline vec4 operator*(float f, const vec4 &a)
{
    return a * f;
}

#endif
