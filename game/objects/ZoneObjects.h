#ifndef TARVANE_GAME_OBJECTS_ZONEOBJECTS_H
#define TARVANE_GAME_OBJECTS_ZONEOBJECTS_H

#include "core/math/AABox.h"
#include "core/math/Matrix4.h"
#include "game/model/AssetLoadState.h"
#include "game/pack/GameUpdate.h"

#include <QString>
#include <QVector>

#include <cstdint>

class FrameStat;
class ObjectActor;
class ObjectPack;
class OctreeIndex;
class PackHost;
class PFSArchive;
class RenderProgram;
class WLDData;
class Zone;
struct ObjectInfo;

// What ZoneObjects::load takes from a zone's files: the placed objects with their colours in
// the pack's buffer and the zone's object pack with its decoded textures; the file that places
// them lives only while they are made. Made without touching the zone, whose address the
// objects only keep, so that a loading thread can make it; deletes what was not taken over.
struct ParsedObjects
{
    ParsedObjects() = default;
    ~ParsedObjects();
    ParsedObjects(const ParsedObjects &) = delete;
    ParsedObjects &operator=(const ParsedObjects &) = delete;

    WLDData *wld = nullptr;
    ObjectPack *pack = nullptr;
    QVector<ObjectActor *> objects;
    // In list order, the objects whose colours the others share.
    QVector<ObjectActor *> colorOwners;
    // Length of the pack's colour list.
    uint32_t colorCount = 0;
};

// The objects placed in a zone by its files and by the server, with the zone's own object
// pack; also makes the objects that characters hold. Draws the visible objects grouped by
// pack and model.
class ZoneObjects
{
public:
    explicit ZoneObjects(Zone *zone);
    virtual ~ZoneObjects();
    ZoneObjects(const ZoneObjects &) = delete;
    ZoneObjects &operator=(const ZoneObjects &) = delete;

    // Grows with every object added.
    const AABox &bounds() const { return m_bounds; }
    void setBounds(const AABox &bounds) { m_bounds = bounds; }
    AssetLoadState state() const { return m_state; }
    ObjectPack *pack() const { return m_pack; }
    // Owned.
    const QVector<ObjectActor *> &objects() const { return m_objects; }
    // The zone fills it each frame.
    QVector<ObjectActor *> &visibleObjects() { return m_visibleObjects; }
    const QVector<ObjectActor *> &visibleObjects() const { return m_visibleObjects; }

    // Reads "objects.wld" from the zone archive and the zone's object archive; false when
    // either is missing.
    bool load(const QString &assetDir, const QString &zoneName, PFSArchive *zoneArchive);
    // The first half of load: null where load fails. The pack is the host's, which it only
    // keeps; the zone archive must outlive the result.
    static ParsedObjects *parse(Zone *zone, PackHost *host, const QString &assetDir,
                                const QString &zoneName, PFSArchive *zoneArchive);
    // The second half: takes the parsed objects over; false for none.
    bool load(ParsedObjects *parsed);
    void unload();
    // Advances the upload one step without blocking; true once the objects can be drawn.
    bool upload();
    void update(const GameUpdate &update);
    void draw(RenderProgram *program);

    // A ground spawn of a server record, owned by the zone; null when no loaded pack has its
    // model.
    ObjectActor *createObject(const ObjectInfo &info);
    // The object of equipment model id, owned by the caller; null when no pack has it.
    ObjectActor *createEquip(unsigned id);
    void addTo(OctreeIndex *index);
    void resetVisible();

private:
    static void importActors(ParsedObjects &parsed, Zone *zone);
    // Places the placed objects' baked colours in the pack's colour list while loading.
    static void importColors(ParsedObjects &parsed);
    // Sends a step of the colours; true once all are on the GPU.
    bool uploadColors();
    // The objects of one pack, sorted by model: each model's in one instanced draw per material
    // when the instanced program is given and can draw the pack, one by one otherwise.
    void drawPack(ObjectActor *const *run, int count, RenderProgram *program,
                  RenderProgram *instanced);
    ObjectActor *createFromPacks(const QString &modelName, const ObjectInfo *info);

    Zone *m_zone;
    AABox m_bounds;
    AssetLoadState m_state = Unloaded;
    ObjectPack *m_pack = nullptr;
    QVector<ObjectActor *> m_objects;
    QVector<ObjectActor *> m_colorOwners;
    uint32_t m_colorCount = 0;
    int m_colorsSent = 0;
    uint32_t m_colorsWritten = 0;
    QVector<ObjectActor *> m_visibleObjects;
    struct DrawKey
    {
        const void *pack;
        const void *array;
        const void *mesh;
        ObjectActor *object;
    };
    QVector<DrawKey> m_drawOrder;
    QVector<matrix4> m_matrices;
    QVector<int32_t> m_colorBases;
    FrameStat *m_drawStat = nullptr;
    FrameStat *m_countStat = nullptr;
};

#endif
