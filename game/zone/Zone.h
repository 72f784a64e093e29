#ifndef TARVANE_GAME_ZONE_ZONE_H
#define TARVANE_GAME_ZONE_ZONE_H

#include "core/catalogue/ZoneInfo.h"
#include "game/pack/GameUpdate.h"
#include "game/zone/ZoneLoader.h"

#include <QObject>
#include <QString>
#include <QVector>

class Camera;
class CharacterActor;
class CollisionWorld;
class FrameStat;
class LightActor;
class PFSArchive;
class RenderProgram;
class SoundTrigger;
class WLDData;
class ZoneHost;
class ZoneActors;
class ZoneObjects;
class ZoneTerrain;

// The loaded zone: terrain, placed objects, characters, lights, sound triggers, camera and
// the collision world. Its host keeps one for its whole life; loading another zone unloads
// the current one first.
class Zone : public QObject
{
    Q_OBJECT

public:
    explicit Zone(ZoneHost *host);
    ~Zone() override;
    Zone(const Zone &) = delete;
    Zone &operator=(const Zone &) = delete;

    ZoneHost *host() const { return m_host; }
    const ZoneInfo &info() const { return m_info; }
    unsigned short id() const { return m_info.zoneID; }
    ZoneTerrain *terrain() const { return m_terrain; }
    const QVector<LightActor *> &lights() const { return m_lights; }
    const QVector<SoundTrigger *> &soundTriggers() const { return m_soundTriggers; }
    bool isLoaded() const { return m_loaded; }
    // From the start of a load until it has loaded, failed or been cancelled.
    bool isLoading() const { return m_loader && m_loader->isLoading(); }
    ZoneLoader *loader() const { return m_loader; }
    CollisionWorld *collisionWorld() const { return m_world; }
    ZoneActors *actors() const { return m_actors; }
    ZoneObjects *objects() const { return m_objects; }
    Camera *camera() const { return m_camera; }
    CharacterActor *player() const;

    // Loading the zone already loaded only replaces its record, unless it is outside the
    // catalogue (zone ID 0).
    bool load(QString assetDir, const ZoneInfo &info);
    // A name outside the catalogue is loaded by that short name, with zone ID 0.
    bool load(QString assetDir, QString zoneName);
    // As load, but returns at once: the files are read on a worker thread and the zone is
    // built from them in short stages of this thread's event loop, the signals coming as they
    // would from load. A load in progress is cancelled and signals nothing more, unless it is
    // of the same zone, which then goes on.
    void startLoad(QString assetDir, const ZoneInfo &info);
    void startLoad(QString assetDir, QString zoneName);
    // The zone record stays; a load in progress is cancelled.
    void unload();

    void update(const GameUpdate &update);
    void draw(RenderProgram *staticProgram, RenderProgram *actorProgram);

    void newCollisionCheck() { m_collisionChecks++; }

    void playerEntry();
    void playerExit();
    // Appends the triggers whose box holds the player's location.
    void currentSoundTriggers(QVector<SoundTrigger *> &triggers) const;

signals:
    void loading();
    void loaded();
    void loadFailed(QString name);
    void unloading();
    void unloaded();
    void playerEntered();
    void playerLeft();

private:
    friend class ZoneLoader;

    void importLightSources(WLDData *wld);
    // Values are derived for catalogue rows without them and zones known only by name; a
    // record given with its own values keeps them.
    bool loadZone(const QString &assetDir, const ZoneInfo &info, bool deriveValues,
                  bool inBackground);
    bool loadByName(const QString &assetDir, const QString &zoneName, bool inBackground);
    // The stages of a load, as the loader runs them: the archive has opened; the archive is
    // taken over, false when it did not open; then each stage built from the files read, false
    // when the zone fails there. A failure emits loadFailed.
    void beginLoading();
    bool takeArchive(ZoneFiles &files);
    bool buildStage(ZoneLoader::Stage stage, ZoneFiles &files);
    bool failLoad();
    // The record, with derived values when asked, then the user's from the host.
    void setInfo(const ZoneInfo &info, bool deriveValues);
    // A player who fell below the zone's lowest height goes back to its safe point.
    void returnFallenPlayer(CharacterActor *character);

    ZoneHost *m_host;
    ZoneInfo m_info;
    ZoneTerrain *m_terrain = nullptr;
    PFSArchive *m_archive = nullptr;
    WLDData *m_wld = nullptr;
    QVector<LightActor *> m_lights;
    QVector<SoundTrigger *> m_soundTriggers;
    bool m_loaded = false;
    int m_collisionChecks = 0;
    FrameStat *m_collisionStat = nullptr;
    CollisionWorld *m_world = nullptr;
    Camera *m_camera = nullptr;
    ZoneActors *m_actors = nullptr;
    ZoneObjects *m_objects = nullptr;
    ZoneLoader *m_loader = nullptr;
};

#endif
