#ifndef TARVANE_GAME_CORE_LOCALZONEHOST_H
#define TARVANE_GAME_CORE_LOCALZONEHOST_H

#include "game/zone/ZoneHost.h"

#include <QElapsedTimer>

class Zone;

// A zone of its own without a user or a server: render context, packs, the one zone, the
// sky, the world clock and the flags; no setting is read and the player's movement goes
// nowhere. The render context is only started by a caller that draws or uploads. The export
// and the asset check use it as it is; the game adds the user and the server. GUI thread only.
class LocalZoneHost : public ZoneHost
{
public:
    LocalZoneHost();
    ~LocalZoneHost() override;
    LocalZoneHost(const LocalZoneHost &) = delete;
    LocalZoneHost &operator=(const LocalZoneHost &) = delete;

    RenderContext *renderContext() const override { return m_renderContext; }
    // Seconds since the host was made.
    double currentTime() const override;
    GamePacks *packs() const override { return m_packs; }
    // The loaded zone's character packs.
    QList<CharacterPack *> zoneCharacterPacks() const override;
    GameFlags flags() const override { return m_flags; }
    const vec3 &gravity() const override { return m_gravity; }
    float minDistanceToShowCharacter() const override { return m_minDistanceToShowCharacter; }
    QVariantMap userZoneValues(const QString &) const override { return {}; }
    ZoneSky *sky() const override { return m_sky; }
    PlayerUpdateSink *playerUpdates() const override { return nullptr; }

    Zone *zone() const { return m_zone; }
    void setFlag(GameFlags flag, bool set);
    void toggleFlag(GameFlags flag);

    // Reads the sky archive of the asset directory; on success it replaces the current sky,
    // on failure the current sky stays.
    bool loadSky(const QString &assetDir);

protected:
    // Unloads the zone and frees the sky and the packs; the zone object stays.
    void releaseWorld();

private:
    QElapsedTimer m_timer;
    RenderContext *m_renderContext = nullptr;
    GamePacks *m_packs = nullptr;
    Zone *m_zone = nullptr;
    ZoneSky *m_sky = nullptr;
    GameFlags m_flags = DefaultGameFlags;
    vec3 m_gravity = vec3(0.0f, 0.0f, -1.0f);
    float m_minDistanceToShowCharacter = 1.0f;
};

#endif
