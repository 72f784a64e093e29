#ifndef TARVANE_GAME_ZONE_ZONETERRAIN_H
#define TARVANE_GAME_ZONE_ZONETERRAIN_H

#include "core/math/AABox.h"
#include "game/model/AssetLoadState.h"
#include "game/pack/GameUpdate.h"

#include <QVector>

class FrameStat;
class Frustum;
class MeshBuffer;
class PFSArchive;
class RegionActor;
class RegionTreeFragment;
class RenderProgram;
class Sphere;
class WLDData;
class WLDMaterialPalette;
class Zone;

// What ZoneTerrain::load takes from a zone's files: the regions with their meshes and types,
// the palette with its decoded textures and the split of the regions into buffers. Made without
// touching the zone, whose address the regions only keep, so that a loading thread can make
// it; deletes what was not taken over.
struct ParsedTerrain
{
    ParsedTerrain() = default;
    ~ParsedTerrain();
    ParsedTerrain(const ParsedTerrain &) = delete;
    ParsedTerrain &operator=(const ParsedTerrain &) = delete;

    unsigned regionCount = 0;
    QVector<RegionActor *> regions;
    RegionTreeFragment *regionTree = nullptr;
    QVector<MeshBuffer *> buffers;
    QVector<int> bufferOf;
    QVector<unsigned> bufferStart;
    WLDMaterialPalette *palette = nullptr;
    AABox bounds;
};

// The terrain regions of a zone's main WLD file, the region tree that finds the region of a
// point, and buffers with every region mesh, of which a frame draws the visible regions.
class ZoneTerrain
{
public:
    explicit ZoneTerrain(Zone *zone);
    virtual ~ZoneTerrain();
    ZoneTerrain(const ZoneTerrain &) = delete;
    ZoneTerrain &operator=(const ZoneTerrain &) = delete;

    unsigned regionCount() const { return m_regionCount; }
    unsigned currentRegionID() const { return m_currentRegionID; }
    void setCurrentRegionID(unsigned id) { m_currentRegionID = id; }
    AssetLoadState state() const { return m_state; }
    const QVector<RegionActor *> &visibleRegions() const { return m_visibleRegions; }
    // Union of the region meshes, one unit larger on every side.
    const AABox &bounds() const { return m_bounds; }
    WLDMaterialPalette *palette() const { return m_palette; }
    // Bytes of region vertices and indices held in main memory for the upload.
    quint64 meshBytesInMemory() const;

    // The archive and file stay the caller's; false for a file without exactly one region
    // tree or without regions.
    bool load(PFSArchive *archive, WLDData *wld);
    // The first half of load: null where load fails. The archive and file must outlive the
    // result.
    static ParsedTerrain *parse(Zone *zone, PFSArchive *archive, WLDData *wld);
    // The second half: takes the parsed terrain over; false for none.
    bool load(ParsedTerrain *parsed);
    // Advances the upload one step without blocking; true once on the GPU.
    bool upload();
    void unload();
    void update(const GameUpdate &update);
    void draw(RenderProgram *program);

    void resetVisible();
    // Every region not outside the frustum, in number order.
    void showAllRegions(const Frustum &frustum);
    // The regions the current region lists as visible that are not outside the frustum.
    void showNearbyRegions(const Frustum &frustum);
    // The nearby regions of the region around the frustum's eye, which becomes the current
    // region; every region in the frustum when the eye is in none.
    void showVisibleRegions(const Frustum &frustum);

    // 0 when the point is in no region.
    unsigned findRegionID(const vec3 &point) const;
    RegionActor *findRegionActor(const vec3 &point) const;
    // Null outside 1 to regionCount and for regions without a mesh.
    RegionActor *regionActor(unsigned id) const;
    // Writes at most max numbers of regions the sphere may touch; returns how many.
    unsigned findRegions(const Sphere &sphere, unsigned *out, unsigned max) const;

private:
    static void applyRegionTypes(ParsedTerrain &parsed, WLDData *wld);
    void buildBuffer(int index);

    Zone *m_zone;
    unsigned m_regionCount = 0;
    unsigned m_currentRegionID = 0;
    AssetLoadState m_state = Unloaded;
    QVector<RegionActor *> m_regions;
    QVector<RegionActor *> m_visibleRegions;
    RegionTreeFragment *m_regionTree = nullptr;
    void *m_fence = nullptr;
    double m_uploadStart = 0.0;
    // The region meshes, a few megabytes per buffer.
    QVector<MeshBuffer *> m_buffers;
    // By region number, the index of the region's buffer; -1 for none.
    QVector<int> m_bufferOf;
    // By buffer, the number of its first region.
    QVector<unsigned> m_bufferStart;
    int m_buffersBuilt = 0;
    int m_buffersSent = 0;
    WLDMaterialPalette *m_palette = nullptr;
    AABox m_bounds;
    FrameStat *m_drawStat = nullptr;
};

#endif
