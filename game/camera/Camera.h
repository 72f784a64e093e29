#ifndef TARVANE_GAME_CAMERA_CAMERA_H
#define TARVANE_GAME_CAMERA_CAMERA_H

#include "core/math/Frustum.h"
#include "core/math/Matrix4.h"
#include "core/math/Vectors.h"

class CharacterActor;
class ZoneHost;

// Follows the player character from behind, tilted by the look pitch. Keeps the live view
// frustum, a frozen copy for inspecting culling from outside, and the matrix that turns key
// input into a world direction.
class Camera
{
public:
    explicit Camera(ZoneHost *host);

    ZoneHost *host() const { return m_host; }
    CharacterActor *player() const { return m_player; }
    void setPlayer(CharacterActor *player) { m_player = player; }

    float cameraDistance() const { return m_distance; }
    void setCameraDistance(float distance) { m_distance = distance; }
    // Same angle unit as headings (degrees).
    float lookPitch() const { return m_lookPitch; }
    void setLookPitch(float pitch) { m_lookPitch = pitch; }

    Frustum &frustum() { return m_frustum; }
    const Frustum &frustum() const { return m_frustum; }
    const Frustum &frozenFrustum() const { return m_frozenFrustum; }
    // The frozen frustum while culling is frozen, else the live one.
    const Frustum &realFrustum() const;

    // (0, pitch, heading), the heading being 0 without a player.
    vec3 lookOrient() const;

    // Without a player the frustum keeps its previous eye and focus.
    void calculateViewFrustum();
    void calculateViewFrustum(Frustum &frustum) const;
    void freezeFrustum();

    // Turns (forward, sideways, 0) into a world direction: along the heading, and also along
    // the pitch when flying in first-person view.
    matrix4 movementMatrix() const;

private:
    float playerHeading() const;

    ZoneHost *m_host;
    CharacterActor *m_player = nullptr;
    float m_distance = 0.0f;
    float m_lookPitch = 0.0f;
    Frustum m_frustum;
    Frustum m_frozenFrustum;
};

#endif
