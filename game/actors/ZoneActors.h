#ifndef TARVANE_GAME_ACTORS_ZONEACTORS_H
#define TARVANE_GAME_ACTORS_ZONEACTORS_H

#include "core/math/AABox.h"
#include "game/pack/GameUpdate.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

class CharacterActor;
class CharacterPack;
class FrameStat;
class OctreeIndex;
class PackHost;
class RenderProgram;
struct SpawnInfo;
class Zone;
class ZoneHost;

// The characters of a zone: the player, kept for the life of the zone object, and every spawn
// by spawn identifier; the zone's character packs and octree index. Runs the movement loop in
// fixed steps, then hands what the player's movement has for the server to the host, and
// draws the visible characters.
class ZoneActors
{
public:
    explicit ZoneActors(Zone *zone);
    virtual ~ZoneActors();
    ZoneActors(const ZoneActors &) = delete;
    ZoneActors &operator=(const ZoneActors &) = delete;

    Zone *zone() const { return m_zone; }
    CharacterActor *player() const { return m_player; }
    QList<CharacterPack *> characterPacks() const { return m_characterPacks; }
    // The player included while spawned.
    const QMap<unsigned, CharacterActor *> &actors() const { return m_actors; }
    const QVector<CharacterActor *> &visibleActors() const { return m_visibleActors; }
    void addVisibleActors(const QVector<CharacterActor *> &actors);
    OctreeIndex *index() const { return m_index; }
    // Simulation time not yet stepped.
    double accumulator() const { return m_accumulator; }

    // Only the first call makes the index.
    void createIndex(const AABox &bounds);
    // The zone keeps the pack; null when it does not load.
    CharacterPack *loadCharacters(const QString &archivePath, const QString &wldName);
    // The first half of loadCharacters: the pack read from its archive, its animations not yet
    // found among the other packs; null when it does not load. The host is only kept.
    static CharacterPack *readCharacters(PackHost *host, const QString &archivePath,
                                         const QString &wldName);
    // The second half: a shared pack of the same name wins over the one read, which is then
    // deleted; returns the pack the zone uses, null for none.
    CharacterPack *addCharacters(CharacterPack *pack);

    void spawnPlayer(const SpawnInfo &info);
    // Replaces a spawn of the same identifier.
    CharacterActor *createActor(const SpawnInfo &info);
    CharacterActor *findActor(unsigned spawnID) const;
    // The player is only forgotten, never deleted.
    bool removeActor(unsigned spawnID);

    void playerEntry();
    void playerExit();
    void unloadActors();
    void unload();

    void update(const GameUpdate &update);
    void resetVisible();
    void updateVisible(const GameUpdate &update);
    void draw(RenderProgram *program);
    void drawPlayer(RenderProgram *program);
    // Whether the characters' drawing shows this one: its body, and the player's only when
    // the camera is not in its head.
    bool isDrawn(const CharacterActor *actor) const;
    // The player sees through its own model.
    bool isFirstPerson() const;

private:
    ZoneHost *host() const;
    void deleteActor(CharacterActor *actor);
    // Out of the movement loop, so that the server's answer cannot change the characters while
    // they move.
    void sendPlayerUpdate();

    Zone *m_zone;
    CharacterActor *m_player = nullptr;
    QList<CharacterPack *> m_characterPacks;
    double m_accumulator = 0.0;
    QMap<unsigned, CharacterActor *> m_actors;
    QVector<CharacterActor *> m_visibleActors;
    OctreeIndex *m_index = nullptr;
    FrameStat *m_drawStat = nullptr;
    FrameStat *m_countStat = nullptr;
};

#endif
