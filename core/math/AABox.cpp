/*
 * Computes on a box kept as two opposite corners and relies on low not exceeding high on any axis,
 * which it does not check. The corner pickers choose each axis by the sign of the normal, so a
 * plane test needs at most two corners rather than eight. Rotation goes through cornersTo() and
 * the point form of extendTo(), which keeps the result axis-aligned.
 */
#include "core/math/AABox.h"

#include <algorithm>

bool AABox::contains(const vec3 &v) const
{
    return low.x <= v.x && v.x <= high.x && low.y <= v.y && v.y <= high.y && low.z <= v.z &&
           v.z <= high.z;
}

bool AABox::contains(const AABox &other) const
{
    // Each axis is an independent interval, so two extreme corners inside imply the other six.
    return contains(other.low) && contains(other.high);
}

vec3 AABox::posVertex(const vec3 &normal) const
{
    vec3 v = low;
    if (normal.x > 0.0f)
        v.x = high.x;
    if (normal.y > 0.0f)
        v.y = high.y;
    if (normal.z > 0.0f)
        v.z = high.z;
    return v;
}

vec3 AABox::negVertex(const vec3 &normal) const
{
    vec3 v = low;
    if (normal.x < 0.0f)
        v.x = high.x;
    if (normal.y < 0.0f)
        v.y = high.y;
    if (normal.z < 0.0f)
        v.z = high.z;
    return v;
}

void AABox::cornersTo(vec3 out[8]) const
{
    vec3 e = high - low;
    out[0] = low;
    out[1] = low + vec3(e.x, 0, 0);
    out[2] = low + vec3(e.x, e.y, 0);
    out[3] = low + vec3(0, e.y, 0);
    out[4] = low + vec3(0, 0, e.z);
    out[5] = low + vec3(e.x, 0, e.z);
    out[6] = low + vec3(e.x, e.y, e.z);
    out[7] = low + vec3(0, e.y, e.z);
}

void AABox::translate(const vec3 &v)
{
    low = low + v;
    high = high + v;
}

void AABox::scale(const vec3 &v)
{
    low = vec3(low.x * v.x, low.y * v.y, low.z * v.z);
    high = vec3(high.x * v.x, high.y * v.y, high.z * v.z);
}

void AABox::scaleCenter(float f)
{
    vec3 c = (low + high) * 0.5f;
    vec3 e = (high - low) * 0.5f;
    // A side from 2 to 6 with f = 0.5 has centre 4 and half size 2, and becomes 3 to 5.
    low = c - e * f;
    high = c + e * f;
}

void AABox::extendTo(const vec3 &v)
{
    low = vec3(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
    high = vec3(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
}

void AABox::extendTo(const AABox &other)
{
    extendTo(other.low);
    extendTo(other.high);
}

void AABox::rotate(const vec4 &q)
{
    vec3 corners[8];
    cornersTo(corners);
    // The bounds restart from a rotated corner; growing the old ones would keep the unrotated box
    // enclosed.
    vec3 first = q.rotatedVec(corners[0]);
    low = first;
    high = first;
    for (int i = 1; i < 8; i++)
        extendTo(q.rotatedVec(corners[i]));
}
