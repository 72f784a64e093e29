/*
 * Turns a zone's WLD data into region actors and shared mesh buffers, sends those to the GPU over
 * several frames, and picks and draws the regions in view. parse builds everything into a
 * ParsedTerrain, load takes that over, and upload must then be called frame after frame until it
 * returns true. In a frame, resetVisible comes first, a show method appends to the visible list,
 * and draw turns that list into material groups per buffer. Region and tree node numbers start at
 * 1, with 0 for none.
 */
#include "game/zone/ZoneTerrain.h"

#include "core/math/Frustum.h"
#include "core/math/Sphere.h"
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/fragments/MaterialPaletteFragment.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "core/wld/fragments/RegionFragment.h"
#include "core/wld/fragments/RegionTreeFragment.h"
#include "core/wld/fragments/RegionTypeFragment.h"
#include "game/collision/CollisionWorld.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/model/WLDMesh.h"
#include "game/zone/RegionActor.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneHost.h"
#include "render/AutoTimerStat.h"
#include "render/MaterialArray.h"
#include "render/MeshBuffer.h"
#include "render/MeshData.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"
#include "render/UploadState.h"

#include <QDebug>
#include <QRegularExpression>

#include <utility>

namespace {

const QString MESH_SUFFIX = QStringLiteral("_DMSPRITEDEF");

// The region number of a terrain mesh name such as R12_DMSPRITEDEF; 0 for other names.
unsigned regionNumberOf(const QString &name)
{
    if (name.size() < 2 || !name.startsWith(QLatin1Char('R')))
        return 0;
    // The leading R puts the suffix at index 1 or later, so the length passed to mid below cannot
    // be negative.
    const int suffix = name.indexOf(MESH_SUFFIX);
    if (suffix < 0)
        return 0;
    bool ok = false;
    const unsigned number = name.mid(1, suffix - 1).toUInt(&ok, 10);
    return ok ? number : 0;
}

// Maps the name of a region type fragment to a type. zonePointID is written on every path, as 0
// for all but zone point names; an unrecognised name is logged and counts as a normal region.
ZoneRegionType regionTypeOf(const QString &name, unsigned &zonePointID)
{
    // Built once and reused. The whole name has to match: DRNTP00025000012_ZONE gives the groups
    // 00025 and 000012, of which the second becomes zone point 12.
    static const QRegularExpression zonePoint(
        QRegularExpression::anchoredPattern(QStringLiteral("DRNTP(\\d{5})(\\d{6})_ZONE")));
    zonePointID = 0;
    if (name == QLatin1String("WT_ZONE"))
        return WaterRegion;
    if (name == QLatin1String("LA_ZONE"))
        return LavaRegion;
    if (name == QLatin1String("DRP_ZONE"))
        return DrpRegion;
    const QRegularExpressionMatch match = zonePoint.match(name);
    if (match.hasMatch()) {
        zonePointID = match.captured(2).toUInt();
        return ZonePointRegion;
    }
    qDebug("Unknown region type: %s", qPrintable(name));
    return NormalRegion;
}

// At most as many vertices in one buffer as 16-bit indices reach.
const unsigned BUFFER_VERTICES = 65536;

unsigned vertexCount(const RegionActor *region)
{
    return unsigned(region->mesh()->def()->vertexCount());
}

quint64 meshBytes(const RegionActor *region)
{
    const MeshDefFragment *def = region->mesh()->def();
    return quint64(def->vertexCount()) * sizeof(Vertex) +
           quint64(def->indices.size()) * sizeof(uint32_t);
}

} // namespace

ZoneTerrain::ZoneTerrain(Zone *zone) : m_zone(zone) {}

// unload goes through the zone's host, so both the zone and its host must still exist here.
ZoneTerrain::~ZoneTerrain()
{
    unload();
}

// After load has taken the contents over, the lists are empty and the palette is null, so nothing
// is freed twice. The region tree is left alone, as it is only borrowed from the WLD data.
ParsedTerrain::~ParsedTerrain()
{
    for (RegionActor *region : qAsConst(regions)) {
        if (region) {
            delete region->mesh();
            delete region;
        }
    }
    qDeleteAll(buffers);
    delete palette;
}

// A failed parse hands on null, which the other load refuses before it unloads, so the terrain
// already in place stays untouched.
bool ZoneTerrain::load(PFSArchive *archive, WLDData *wld)
{
    return load(parse(m_zone, archive, wld));
}

ParsedTerrain *ZoneTerrain::parse(Zone *zone, PFSArchive *archive, WLDData *wld)
{
    if (!archive || !wld)
        return nullptr;
    WLDFragmentTable *table = wld->table();
    const WLDFragmentArray<RegionTreeFragment> trees = table->byClass<RegionTreeFragment>();
    const WLDFragmentArray<RegionFragment> regionDefs = table->byClass<RegionFragment>();
    if (trees.count() != 1 || regionDefs.count() == 0)
        return nullptr;

    auto *parsed = new ParsedTerrain();
    parsed->regionTree = trees[0];
    parsed->regionCount = regionDefs.count();
    const unsigned regionCount = parsed->regionCount;
    QVector<RegionActor *> &regions = parsed->regions;
    // One slot more than there are regions, so that a region number is its own index. Slot 0 stays
    // null, as do the slots of regions without a mesh.
    regions.fill(nullptr, int(regionCount) + 1);

    AABox &bounds = parsed->bounds;
    bool hasBounds = false;
    for (MeshDefFragment &def : table->byClass<MeshDefFragment>()) {
        const unsigned r = regionNumberOf(def.name());
        // Meshes that are not terrain come back as 0. Numbers beyond the region fragments would
        // index past both arrays below.
        if (r < 1 || r > regionCount)
            continue;
        auto *mesh = new WLDMesh(&def, r);
        if (hasBounds) {
            bounds.extendTo(mesh->boundsAA());
        } else {
            bounds = mesh->boundsAA();
            hasBounds = true;
        }
        auto *region = new RegionActor(mesh, zone);
        // Region fragments are indexed from 0: region 12 takes its list from regionDefs[11].
        region->nearbyRegions() += regionDefs[r - 1]->visibleRegions;
        // A second mesh for the same region replaces the first.
        if (RegionActor *previous = std::exchange(regions[int(r)], region)) {
            delete previous->mesh();
            delete previous;
        }
    }

    bounds.low = bounds.low - vec3(1.0f, 1.0f, 1.0f);
    bounds.high = bounds.high + vec3(1.0f, 1.0f, 1.0f);

    applyRegionTypes(*parsed, wld);

    WLDMaterialPalette *palette = new WLDMaterialPalette(archive);
    parsed->palette = palette;
    palette->setDef(table->byClass<MaterialPaletteFragment>().at(0));
    palette->createSlots(true);
    palette->createArray();
    palette->createMap();

    // Regions in number order fill one buffer after another, each about one frame's upload,
    // since a driver may spend long on allocating a large one, and of no more vertices than
    // 16-bit indices reach, which take half the memory of 32-bit ones. Only the split is made
    // here: a buffer's vertices are made just before it is sent and freed once sent, so that
    // the terrain's copy in main memory stays near one step instead of the whole zone.
    parsed->bufferOf.fill(-1, int(regionCount) + 1);
    unsigned first = 1;
    // Each pass gives one buffer the regions from first to last - 1, and the region that did not
    // fit starts the next. With 30000, 30000 and 10000 vertices in regions 1 to 3 and bytes to
    // spare, the third would make 70000, so it opens buffer 1 and bufferStart becomes 1, 3.
    while (first <= regionCount) {
        unsigned last = first;
        quint64 bytes = 0;
        unsigned vertices = 0;
        for (; last <= regionCount; last++) {
            const RegionActor *region = regions[int(last)];
            if (!region)
                continue;
            const quint64 size = meshBytes(region);
            const unsigned count = vertexCount(region);
            // The limits apply only once the buffer holds something. A region that exceeds one by
            // itself still gets a buffer; otherwise last would stay at first and the outer loop
            // would never end.
            if (bytes > 0 &&
                (bytes + size > UPLOAD_STEP_BYTES || vertices + count > BUFFER_VERTICES))
                break;
            bytes += size;
            vertices += count;
            parsed->bufferOf[int(last)] = parsed->buffers.size();
        }
        parsed->buffers.append(new MeshBuffer());
        parsed->bufferStart.append(first);
        first = last;
    }
    return parsed;
}

bool ZoneTerrain::load(ParsedTerrain *parsed)
{
    if (!parsed)
        return false;
    // The old actors, buffers and palette are freed through the members, so this must come before
    // they are overwritten.
    unload();
    m_regionCount = parsed->regionCount;
    m_regionTree = parsed->regionTree;
    m_regions = std::exchange(parsed->regions, {});
    m_buffers = std::exchange(parsed->buffers, {});
    m_bufferOf = std::exchange(parsed->bufferOf, {});
    m_bufferStart = std::exchange(parsed->bufferStart, {});
    m_palette = std::exchange(parsed->palette, nullptr);
    m_bounds = parsed->bounds;
    delete parsed;
    m_zone->collisionWorld()->setWorldSize(m_bounds.low, m_bounds.high);
    m_state = Loaded;
    return true;
}

// Sets type and zone point on the actors of the regions each fragment lists, so the actors must
// exist by now. Where two fragments list the same region, the later one wins.
void ZoneTerrain::applyRegionTypes(ParsedTerrain &parsed, WLDData *wld)
{
    for (RegionTypeFragment &fragment : wld->table()->byClass<RegionTypeFragment>()) {
        unsigned zonePointID = 0;
        const ZoneRegionType type = regionTypeOf(fragment.name(), zonePointID);
        for (quint32 entry : fragment.regions) {
            // Entries are 0-based; 0xFFFFFFFF stands for none.
            if (entry >= parsed.regionCount)
                continue;
            if (RegionActor *region = parsed.regions[int(entry + 1)]) {
                region->setRegionType(type);
                region->setZonePointID(zonePointID);
            }
        }
    }
}

// Works by state: the first call after load starts the texture array, the next ones send the
// buffers, and after that each call polls the textures and the fence. Without a valid context
// nothing advances and the result is false, even for a finished upload.
bool ZoneTerrain::upload()
{
    ZoneHost *host = m_zone->host();
    RenderContext *ctx = host->renderContext();
    if (!ctx || !ctx->isValid())
        return false;
    MaterialArray *array = m_palette ? m_palette->array() : nullptr;
    if (m_state == Loaded && array) {
        m_uploadStart = host->currentTime();
        array->uploadArray(ctx, false);
        m_state = Uploading;
    } else if (m_state == Uploading) {
        // A step of the buffers or of the textures per frame, while the textures decode.
        if (m_buffersSent < m_buffers.size()) {
            // Buffers are split by vertices too: a step may send several.
            unsigned sent = 0;
            // The second condition limits the work of a frame and also keeps UPLOAD_STEP_BYTES -
            // sent from wrapping below zero.
            while (m_buffersSent < m_buffers.size() && sent < UPLOAD_STEP_BYTES) {
                MeshBuffer *buffer = m_buffers[m_buffersSent];
                // Equal counters mean that this buffer has no vertices yet. When uploadStep
                // returns false, m_buffersBuilt stays one ahead, so the next frame carries on with
                // the same buffer instead of importing its meshes a second time.
                if (m_buffersBuilt == m_buffersSent)
                    buildBuffer(m_buffersBuilt++);
                if (!buffer->uploadStep(ctx, UPLOAD_STEP_BYTES - sent))
                    break;
                sent += buffer->vertexBufferSize + buffer->indexBufferSize;
                buffer->clearVertices();
                buffer->clearIndices();
                if (++m_buffersSent == m_buffers.size())
                    m_fence = ctx->createFence();
            }
            returnFreedMemory();
        } else if (array->checkUpload(ctx) == UploadComplete &&
                   (!m_fence || ctx->isFenceSignaled(m_fence))) {
            // Without a fence (the driver gave none) there was nothing to wait for.
            m_state = Uploaded;
            host->clearFence(m_fence);
            qDebug("Uploaded terrain in %f.", host->currentTime() - m_uploadStart);
        }
    }
    return m_state == Uploaded;
}

// Fills a buffer with the meshes from its first region up to the next buffer's first. With starts
// 1 and 5 and 8 regions, buffer 0 covers 1 to 4 and buffer 1 covers 5 to 8. Needs the palette's
// array, which upload checks before it starts.
void ZoneTerrain::buildBuffer(int index)
{
    MeshBuffer *buffer = m_buffers[index];
    const unsigned first = m_bufferStart[index];
    const unsigned end =
        index + 1 < m_bufferStart.size() ? m_bufferStart[index + 1] : m_regionCount + 1;
    // Counted first and reserved in one go, since growing the vectors mesh by mesh would copy them
    // over and over.
    int vertices = 0, indices = 0;
    for (unsigned r = first; r < end; r++) {
        if (const RegionActor *region = m_regions[int(r)]) {
            vertices += region->mesh()->def()->vertexCount();
            indices += region->mesh()->def()->indices.size();
        }
    }
    buffer->vertices.reserve(vertices);
    buffer->indices.reserve(indices);
    MaterialArray *array = m_palette->array();
    for (unsigned r = first; r < end; r++) {
        if (RegionActor *region = m_regions[int(r)])
            region->mesh()->importFrom(buffer, 0)->updateTexCoords(array, true);
    }
}

quint64 ZoneTerrain::meshBytesInMemory() const
{
    quint64 bytes = 0;
    for (const MeshBuffer *buffer : m_buffers)
        bytes += quint64(buffer->vertices.capacity()) * sizeof(Vertex) +
                 quint64(buffer->indices.capacity()) * sizeof(uint32_t);
    return bytes;
}

void ZoneTerrain::unload()
{
    for (RegionActor *region : qAsConst(m_regions)) {
        if (region) {
            delete region->mesh();
            delete region;
        }
    }
    m_regions.clear();
    m_visibleRegions.clear();
    m_regionCount = 0;
    m_currentRegionID = 0;
    m_regionTree = nullptr;
    m_bounds = AABox();
    ZoneHost *host = m_zone->host();
    host->clearFence(m_fence);
    for (MeshBuffer *&buffer : m_buffers)
        host->clearBuffer(buffer);
    m_buffers.clear();
    m_bufferOf.clear();
    m_bufferStart.clear();
    // Both counters restart, or the upload of the next terrain would skip its first buffers.
    m_buffersBuilt = 0;
    m_buffersSent = 0;
    if (m_palette) {
        host->clearMaterials(m_palette->array());
        delete m_palette;
        m_palette = nullptr;
    }
    host->clearStat(m_drawStat);
    m_state = Unloaded;
}

void ZoneTerrain::update(const GameUpdate &update)
{
    if (m_palette)
        m_palette->animate(update.currentTime);
}

// Gathers the visible regions by buffer, so that each buffer is drawn once with the material
// groups of all its regions.
void ZoneTerrain::draw(RenderProgram *program)
{
    RenderContext *ctx = m_zone->host()->renderContext();
    if (!program || !ctx || !ctx->isValid() || m_buffers.isEmpty() || !m_palette)
        return;
    AutoTimerStat timer(m_drawStat, ctx, "Zone CPU (ms)", FrameStat::CPUTime);
    // Every buffer is cleared, also those with nothing visible now, which would otherwise draw the
    // last frame's groups again.
    for (MeshBuffer *buffer : qAsConst(m_buffers))
        buffer->matGroups.clear();
    for (RegionActor *region : qAsConst(m_visibleRegions)) {
        const int index = m_bufferOf.value(int(region->mesh()->partID()), -1);
        MeshData *data = region->mesh()->data();
        if (data && index >= 0)
            m_buffers[index]->addMaterialGroups(data);
    }
    MaterialArray *array = m_palette->array();
    program->setMaterialMap(array, m_palette->map());
    for (MeshBuffer *buffer : qAsConst(m_buffers)) {
        if (buffer->matGroups.isEmpty())
            continue;
        program->beginDrawMesh(buffer, array, nullptr, 0);
        program->drawMesh();
        program->endDrawMesh();
    }
    program->setMaterialMap(nullptr, nullptr);
}

// The show methods only append, so without this call between frames the list would grow and
// regions would be listed repeatedly.
void ZoneTerrain::resetVisible()
{
    m_visibleRegions.clear();
}

void ZoneTerrain::showAllRegions(const Frustum &frustum)
{
    for (unsigned r = 1; r <= m_regionCount; r++) {
        RegionActor *region = m_regions[int(r)];
        if (region && frustum.containsAABox(region->boundsAA()) != OUTSIDE)
            m_visibleRegions.append(region);
    }
}

// Adds nothing when the current region is 0 or has no mesh. The current region itself is added
// only if its own list names it.
void ZoneTerrain::showNearbyRegions(const Frustum &frustum)
{
    const RegionActor *current = regionActor(m_currentRegionID);
    if (!current)
        return;
    for (quint16 number : current->nearbyRegions()) {
        RegionActor *region = regionActor(number);
        if (region && frustum.containsAABox(region->boundsAA()) != OUTSIDE)
            m_visibleRegions.append(region);
    }
}

void ZoneTerrain::showVisibleRegions(const Frustum &frustum)
{
    const unsigned id = findRegionID(frustum.eye());
    if (id != 0) {
        setCurrentRegionID(id);
        showNearbyRegions(frustum);
    } else {
        showAllRegions(frustum);
    }
}

// Walks down from node 1, where each plane chooses a side until a node names a region. With normal
// (0, 0, 1) and distance -10, a point with third coordinate 15 gives d = 5 and goes left; one with
// 4 gives -6 and goes right. A point on the plane goes left.
unsigned ZoneTerrain::findRegionID(const vec3 &point) const
{
    if (!m_regionTree)
        return 0;
    const QVector<RegionTreeFragment::Node> &nodes = m_regionTree->nodes;
    quint32 number = 1;
    // A path longer than the tree has nodes goes round in a circle.
    for (int steps = 0; steps < nodes.size() && number != 0; steps++) {
        if (number > quint32(nodes.size()))
            return 0;
        const RegionTreeFragment::Node &node = nodes[int(number - 1)];
        if (node.region != 0)
            return node.region;
        const float d = vec3::dot(node.normal, point) + node.distance;
        number = d >= 0.0f ? node.left : node.right;
    }
    return 0;
}

RegionActor *ZoneTerrain::findRegionActor(const vec3 &point) const
{
    return regionActor(findRegionID(point));
}

RegionActor *ZoneTerrain::regionActor(unsigned id) const
{
    // This covers unloaded terrain too: the count is then 0, so every id is refused before the
    // empty array is read.
    if (id < 1 || id > m_regionCount)
        return nullptr;
    return m_regions[int(id)];
}

// Like findRegionID, but follows both sides of a plane that the sphere reaches. A number may
// appear twice when two nodes name the same region, and a result equal to max may mean that others
// were left out.
unsigned ZoneTerrain::findRegions(const Sphere &sphere, unsigned *out, unsigned max) const
{
    if (!m_regionTree || !out)
        return 0;
    const QVector<RegionTreeFragment::Node> &nodes = m_regionTree->nodes;
    unsigned found = 0;
    // Depth first, left before right, on an explicit stack; a file whose nodes are shared or
    // form a loop stops after as many visits as there are nodes.
    QVector<quint32> pending;
    pending.append(1);
    int visits = 0;
    while (!pending.isEmpty() && found < max && visits < nodes.size()) {
        const quint32 number = pending.takeLast();
        if (number == 0 || number > quint32(nodes.size()))
            continue;
        visits++;
        const RegionTreeFragment::Node &node = nodes[int(number - 1)];
        if (node.region != 0) {
            out[found++] = node.region;
            continue;
        }
        const float d = vec3::dot(node.normal, sphere.pos) + node.distance;
        // With radius 3, d = 5 follows only the left child, while d = 2 and d = -2 follow both.
        const bool right = d <= 0.0f || d <= sphere.radius;
        const bool left = d >= 0.0f || -d <= sphere.radius;
        if (right)
            pending.append(node.right);
        if (left)
            pending.append(node.left);
    }
    return found;
}
