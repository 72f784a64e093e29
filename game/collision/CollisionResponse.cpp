#include "game/collision/CollisionResponse.h"

#include <cmath>

namespace {

const float PI = 3.14159265358979f;

} // namespace

bool CollisionResponse::isGround(const vec3 &push)
{
    static const float minUp = std::cos(MAX_GROUND_ANGLE * PI / 180.0f);
    return push.z >= minUp;
}

void CollisionResponse::add(const CollisionContact &contact)
{
    if (!(contact.penetration > 0.0f) || !std::isfinite(contact.penetration))
        return;
    const vec3 push = vec3() - contact.normal;
    if (isGround(push)) {
        // Straight up, by as much as separates it from the surface: a push along a slope's
        // normal would carry a character standing still downhill, a little every step.
        const float lift = contact.penetration / push.z;
        m_correction.z += lift;
        m_groundLift += lift;
        return;
    }
    // A wall: moved out sideways by as much as separates it, never lifted. A push that is
    // (nearly) straight down, from a ceiling, is kept as it is.
    const float sideways = push.x * push.x + push.y * push.y;
    if (sideways < 1e-6f) {
        m_correction = m_correction + push * contact.penetration;
        return;
    }
    const float scale = contact.penetration / sideways;
    m_correction = m_correction + vec3(push.x * scale, push.y * scale, 0.0f);
    if (push.z < 0.0f)
        m_correction.z += push.z * contact.penetration;
}
