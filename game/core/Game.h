#ifndef TARVANE_GAME_CORE_GAME_H
#define TARVANE_GAME_CORE_GAME_H

#include "core/math/Vectors.h"
#include "game/core/GameFlags.h"
#include "game/pack/PackHost.h"

#include <QObject>
#include <QString>

class CharacterPack;
class CredentialStore;
class FrameStat;
class GameClient;
class GamePacks;
class Launcher;
class Log;
class MaterialArray;
class MeshBuffer;
class MeshData;
class QElapsedTimer;
class QSettings;
class RenderContext;
class RenderProgram;
class Zone;
class ZoneList;
class ZoneSky;

// Root of the game world: settings, world clock, render context, zone list, packs, the one
// zone object, the sky and, in the online client, the network glue. GUI thread only.
class Game : public QObject, public PackHost
{
    Q_OBJECT

public:
    static constexpr int MOVEMENT_TICKS_PER_SEC = 60;
    static constexpr float NET_VELOCITY_RATIO = 9.5f;
    static constexpr float PLAYER_VELOCITY_MOD = 2.0f;

    // The remembered password goes to credentials, which the game takes over; without one the
    // desktop's secure store is used. The game takes over settings too; without them it opens
    // the user's.
    explicit Game(Log *log = nullptr, Launcher *launcher = nullptr,
                  CredentialStore *credentials = nullptr, QSettings *settings = nullptr);
    ~Game() override;
    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    GameClient *client() const { return m_client; }
    GamePacks *packs() const override { return m_packs; }
    ZoneList *zones() const { return m_zones; }
    Zone *zone() const { return m_zone; }
    ZoneSky *sky() const { return m_sky; }
    RenderContext *renderContext() const override { return m_renderContext; }
    QSettings *settings() const { return m_settings; }
    CredentialStore *credentials() const { return m_credentials; }
    Log *log() const { return m_log; }
    void setLog(Log *log) { m_log = log; }

    GameFlags flags() const { return m_flags; }
    // True when every bit of flag is set.
    bool hasFlag(GameFlags flag) const { return (m_flags & flag) == flag; }
    void setFlag(GameFlags flag, bool set);
    void toggleFlag(GameFlags flag);
    const vec3 &gravity() const { return m_gravity; }
    float minDistanceToShowCharacter() const { return m_minDistanceToShowCharacter; }

    // Seconds on the world clock.
    double currentTime() const override;
    // The character packs of the loaded zone, searched before the shared ones.
    QList<CharacterPack *> zoneCharacterPacks() const override;
    void update();

    QString assetPath() const;
    // Stores the path in the settings, for this run and the next ones.
    void setAssetPath(QString path);
    // Uses the path for this run only; the stored one stays for the next run.
    void useAssetPathForThisRun(QString path);

    // Reads the sky archive of the asset directory; on success it replaces the current sky,
    // on failure the current sky stays.
    bool loadSky(QString assetDir);

    // Culling keeps the camera's frustum of this moment until unFreezeFrustum.
    void freezeFrustum();
    void unFreezeFrustum();

    // Frees the graphics resources of the world; the settings, zone list and flags stay.
    void clear();
    void clearBuffer(MeshBuffer *&buffer);
    void clearMaterials(MaterialArray *materials);
    void clearStat(FrameStat *&stat);
    void clearFence(void *&fence);

    // The caller sets the model matrix first.
    void drawBuiltinObject(MeshData *mesh, RenderProgram *program);

private:
    void updateZones();

    GameClient *m_client = nullptr;
    GamePacks *m_packs = nullptr;
    ZoneList *m_zones = nullptr;
    QString m_runAssetPath;
    Zone *m_zone = nullptr;
    ZoneSky *m_sky = nullptr;
    RenderContext *m_renderContext = nullptr;
    GameFlags m_flags = DefaultGameFlags;
    vec3 m_gravity = vec3(0.0f, 0.0f, -1.0f);
    QElapsedTimer *m_timer = nullptr;
    double m_lastUpdate = 0.0;
    FrameStat *m_updateStat = nullptr;
    float m_minDistanceToShowCharacter = 1.0f;
    QSettings *m_settings = nullptr;
    Log *m_log = nullptr;
    CredentialStore *m_credentials = nullptr;
};

#endif
