/*
 * Places the view frustum at or behind the player's head from heading, look pitch and distance,
 * and builds the matrix that turns key input into a world direction. A host flag picks the live
 * frustum or the frozen copy, so freezeFrustum has to fill the copy before the flag shows anything
 * useful. Without a player the heading counts as 0 and the eye stays where it was.
 */
#include "game/camera/Camera.h"

#include "game/actors/CharacterActor.h"
#include "game/zone/ZoneHost.h"

Camera::Camera(ZoneHost *host) : m_host(host) {}

const Frustum &Camera::realFrustum() const
{
    return m_host->hasFlag(FrustumIsFrozen) ? m_frozenFrustum : m_frustum;
}

float Camera::playerHeading() const
{
    return m_player ? m_player->heading() : 0.0f;
}

vec3 Camera::lookOrient() const
{
    return vec3(0.0f, m_lookPitch, playerHeading());
}

void Camera::calculateViewFrustum()
{
    calculateViewFrustum(m_frustum);
}

void Camera::calculateViewFrustum(Frustum &frustum) const
{
    if (!m_player)
        return;
    const matrix4 m = matrix4::rotate(m_player->heading(), 0.0f, 0.0f, 1.0f) *
                      matrix4::rotate(-m_lookPitch, 0.0f, 1.0f, 0.0f) *
                      matrix4::rotate(0.0f, 1.0f, 0.0f, 0.0f);
    // The eye sits 0.8 of the half height above the location, 2.4 for a capsule 6 high, then moves
    // back by the distance.
    const vec3 eye = m_player->location() +
                     vec3(0.0f, 0.0f, m_player->capsuleHeight() * 0.5f * 0.8f) +
                     m.map(vec3(-m_distance, 0.0f, 0.0f));
    const vec3 focus = eye + m.map(vec3(1.0f, 0.0f, 0.0f));
    frustum.setEye(eye);
    frustum.setFocus(focus);
    frustum.setUp(vec3(0.0f, 0.0f, 1.0f));
    frustum.update();
}

void Camera::freezeFrustum()
{
    m_frozenFrustum = m_frustum;
    calculateViewFrustum(m_frozenFrustum);
    // Without a player the copy still needs its planes.
    m_frozenFrustum.update();
}

matrix4 Camera::movementMatrix() const
{
    const float heading = playerHeading();
    const matrix4 turn = matrix4::rotate(heading, 0.0f, 0.0f, 1.0f);
    if (m_host->hasFlag(FlyMode) && m_distance < m_host->minDistanceToShowCharacter())
        return matrix4::rotate(m_lookPitch, 0.0f, 1.0f, 0.0f) * turn;
    return turn;
}
