/*
 * Loads a zone's placed objects, sends their models and colours to the GPU in steps and draws the
 * visible ones grouped by model. parse() builds a separate result without touching the members,
 * and load() takes it over in place of the old contents. upload() is then called until it returns
 * true, because the zone's own pack is not drawn before that. draw() sorts the visible list so
 * that drawPack() gets runs of one pack with each model's objects side by side. Ground spawns and
 * equipment come from the host's packs, and of these two only the spawns join the owned list.
 */
#include "game/objects/ZoneObjects.h"

#include "core/catalogue/ObjectInfo.h"
#include "core/stream/LoadBudget.h"
#include "core/stream/LoadMessages.h"
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/fragments/ActorFragment.h"
#include "game/actors/ZoneActors.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/model/WLDMesh.h"
#include "game/objects/ObjectActor.h"
#include "game/pack/GamePacks.h"
#include "game/pack/ObjectPack.h"
#include "game/world/OctreeIndex.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneHost.h"
#include "render/AutoCounterStat.h"
#include "render/AutoTimerStat.h"
#include "render/MaterialArray.h"
#include "render/MeshBuffer.h"
#include "render/MeshData.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"
#include "render/UploadState.h"

#include <QHash>
#include <QPair>
#include <QtDebug>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Models are looked up without this suffix: TREE_ACTORDEF becomes TREE.
QString modelName(const QString &actorName)
{
    return QString(actorName).remove("_ACTORDEF");
}

} // namespace

ZoneObjects::ZoneObjects(Zone *zone) : m_zone(zone) {}

ZoneObjects::~ZoneObjects()
{
    unload();
}

// Frees whatever load() has not taken. load() empties the pack and the object list first, so those
// outlive the result, while a failed parse is cleaned up whole.
ParsedObjects::~ParsedObjects()
{
    qDeleteAll(objects);
    delete pack;
    delete wld;
}

bool ZoneObjects::load(const QString &assetDir, const QString &zoneName, PFSArchive *zoneArchive)
{
    return load(parse(m_zone, m_zone->host(), assetDir, zoneName, zoneArchive));
}

ParsedObjects *ZoneObjects::parse(Zone *zone, PackHost *host, const QString &assetDir,
                                  const QString &zoneName, PFSArchive *zoneArchive)
{
    WLDData *wld = WLDData::fromArchive(zoneArchive, "objects.wld");
    if (!wld)
        return nullptr;
    auto *parsed = new ParsedObjects();
    parsed->wld = wld;
    const QString wldName = QString("%1_obj.wld").arg(zoneName);
    parsed->pack = new ObjectPack(wldName, host);
    if (!parsed->pack->load(QString("%1/%2_obj.s3d").arg(assetDir, zoneName), wldName)) {
        delete parsed;
        return nullptr;
    }
    // Colours come second because they are placed per object, and both steps read the file data
    // that is released below.
    importActors(*parsed, zone);
    importColors(*parsed);
    // The objects keep what they need of the file, their places and their shared colours;
    // the rest of it would only take memory.
    delete std::exchange(parsed->wld, nullptr);
    return parsed;
}

bool ZoneObjects::load(ParsedObjects *parsed)
{
    // Runs even for a null result, so a failed load leaves the zone without objects rather than
    // with the old ones.
    unload();
    if (!parsed)
        return false;
    m_pack = std::exchange(parsed->pack, nullptr);
    m_objects = std::exchange(parsed->objects, {});
    m_colorOwners = std::exchange(parsed->colorOwners, {});
    m_colorCount = parsed->colorCount;
    delete parsed;
    for (const ObjectActor *object : qAsConst(m_objects))
        m_bounds.extendTo(object->boundsAA());
    m_state = Loaded;
    return true;
}

void ZoneObjects::importActors(ParsedObjects &parsed, Zone *zone)
{
    for (ActorFragment &fragment : parsed.wld->table()->byClass<ActorFragment>()) {
        const WLDFragment *def = fragment.def.fragment();
        const QString name = modelName(def ? def->name() : fragment.def.name());
        WLDMesh *mesh = parsed.pack->models().value(name, nullptr);
        if (!mesh) {
            LoadMessages::write(QStringLiteral("Actor '%1' not found").arg(name));
            continue;
        }
        ObjectActor *object = new ObjectActor(&fragment, mesh, zone);
        object->setPack(parsed.pack);
        parsed.objects.append(object);
    }
}

void ZoneObjects::importColors(ParsedObjects &parsed)
{
    if (!parsed.pack->buffer())
        return;
    const QVector<ObjectActor *> &objects = parsed.objects;
    // Objects that share a lighting definition and a model share its colours in the buffer
    // too: one definition may colour thousands of objects.
    using Key = QPair<const void *, const WLDMesh *>;
    QHash<Key, const ObjectActor *> firstUse;
    quint64 total = 0;
    for (const ObjectActor *object : objects) {
        if (object->colors().isEmpty() || !object->mesh()->data())
            continue;
        // The address of the list identifies the lighting definition: copies of a QVector share
        // one block until one is written to. The mesh belongs to the key because it sets the
        // segment's length and offset.
        const Key key(object->colors().constData(), object->mesh());
        if (!firstUse.contains(key)) {
            firstUse.insert(key, object);
            total += object->mesh()->data()->vertexSegment.count;
        }
    }
    // The total counts each shared list once: 1000 objects with one definition and one 24-vertex
    // model claim 24 * 4 = 96 bytes. A refusal returns before anything is placed, so the colours
    // are left out.
    if (!LoadBudget::instance().claim(
            LoadBudget::ObjectColors, total * sizeof(uint32_t), parsed.wld->size(),
            parsed.wld->source(), QStringLiteral("the colours of %1 objects").arg(objects.size())))
        return;
    // Only the places here: the colours go to the GPU straight from the objects' lists.
    uint32_t end = 0;
    for (ObjectActor *object : objects) {
        const ObjectActor *first =
            object->colors().isEmpty()
                ? nullptr
                : firstUse.value(Key(object->colors().constData(), object->mesh()), nullptr);
        // firstUse holds the earliest object of each key and this loop runs in the same order, so
        // that object's segment is already placed when a later one copies it. Only the placing
        // object becomes an owner, which keeps shared colours from being written twice.
        if (first && first != object) {
            object->shareColorSegment(*first);
        } else {
            end = object->placeColorData(end);
            if (object->colorSegment().count > 0)
                parsed.colorOwners.append(object);
        }
    }
    parsed.colorCount = end;
}

void ZoneObjects::unload()
{
    // Objects go before the pack whose meshes they point to, and the visible list must not keep
    // pointers to them. The upload counters return to zero so that the next upload creates a new
    // colour buffer.
    qDeleteAll(m_objects);
    m_objects.clear();
    m_visibleObjects.clear();
    m_colorOwners.clear();
    m_colorCount = 0;
    m_colorsSent = 0;
    m_colorsWritten = 0;
    delete m_pack;
    m_pack = nullptr;
    m_state = Unloaded;
    ZoneHost *host = m_zone->host();
    host->clearStat(m_drawStat);
    host->clearStat(m_countStat);
}

bool ZoneObjects::upload()
{

    // Once uploaded, this returns true without asking the pack again. Until then each call moves
    // the pack on, and the colours start only when the pack reports that it is done.
    if (!m_pack || m_state == Uploaded || !m_pack->upload())
        return m_state == Uploaded;
    if (!uploadColors())
        return false;
    // The lists can go only now, since writeColorData() reads them during the steps; drawing needs
    // just the segments.
    for (ObjectActor *object : qAsConst(m_objects))
        object->releaseColors();
    returnFreedMemory();
    m_state = Uploaded;
    return true;
}

bool ZoneObjects::uploadColors()
{
    if (m_colorCount == 0)
        return true;
    RenderContext *ctx = m_zone->host()->renderContext();
    MeshBuffer *buffer = m_pack->buffer();
    // True only on the first call, because an empty step is below the limit and so at least one
    // owner is taken. The buffer is created at full size without data, and the steps fill it.
    if (m_colorsSent == 0) {
        buffer->colorBufferSize = unsigned(m_colorCount * sizeof(uint32_t));
        buffer->colorBuffer = ctx->createBuffer(nullptr, buffer->colorBufferSize);
    }
    // About one upload step of colours per call, from where the last one ended; the gaps
    // before segments that start at their mesh's first vertex are written as zeros.
    const uint32_t from = m_colorsWritten;
    QVector<uint32_t> step;
    while (m_colorsSent < m_colorOwners.size() &&
           quint64(step.size()) * sizeof(uint32_t) < UPLOAD_STEP_BYTES) {
        const ObjectActor *owner = m_colorOwners[m_colorsSent++];
        // Pads up to the owner's start. Owners were placed in rising order, so this never cuts off
        // colours already in the step: with from 100, 24 colours in the step and an owner starting
        // at 130, the size grows from 24 to 30.
        step.resize(int(owner->colorStart() - from));
        owner->writeColorData(step);
    }
    ctx->fillBuffer(buffer->colorBuffer, unsigned(from * sizeof(uint32_t)), step.constData(),
                    unsigned(step.size() * sizeof(uint32_t)));
    m_colorsWritten = from + uint32_t(step.size());
    return m_colorsSent == m_colorOwners.size();
}

void ZoneObjects::update(const GameUpdate &update)
{
    if (m_pack)
        m_pack->update(update);
}

void ZoneObjects::draw(RenderProgram *program)
{
    RenderContext *ctx = m_zone->host()->renderContext();
    if (!program || !ctx || !ctx->isValid())
        return;
    AutoCounterStat count(m_countStat, ctx, "Objects", float(m_visibleObjects.size()));
    AutoTimerStat timer(m_drawStat, ctx, "Objects CPU (ms)", FrameStat::CPUTime);
    // By pack, then by material array and model within a pack, so that each model's textures
    // are bound once. The keys are read once an object rather than once a comparison.
    m_drawOrder.clear();
    m_drawOrder.reserve(m_visibleObjects.size());
    for (ObjectActor *object : qAsConst(m_visibleObjects))
        m_drawOrder.append(
            {object->pack(), object->mesh()->palette()->array(), object->mesh(), object});
    // std::less orders unrelated pointers consistently, which a plain < does not guarantee. The
    // order is arbitrary but puts equal keys side by side, and the stable sort keeps objects of
    // one model in their listed order.
    std::stable_sort(m_drawOrder.begin(), m_drawOrder.end(),
                     [](const DrawKey &a, const DrawKey &b) {
                         if (a.pack != b.pack)
                             return std::less<const void *>()(a.pack, b.pack);
                         if (a.array != b.array)
                             return std::less<const void *>()(a.array, b.array);
                         return std::less<const void *>()(a.mesh, b.mesh);
                     });
    for (int i = 0; i < m_drawOrder.size(); i++)
        m_visibleObjects[i] = m_drawOrder[i].object;
    RenderProgram *instanced = ctx->programByID(RenderContext::InstancedShader);
    if (instanced) {
        ctx->setCurrentProgram(instanced);
        instanced->copyUniforms(*program);
    }
    int first = 0;
    // Finds runs by comparing neighbours, which relies on the sort: packs A, A, B give one call
    // for the first two objects and one for the third.
    while (first < m_visibleObjects.size()) {
        int end = first + 1;
        while (end < m_visibleObjects.size() &&
               m_visibleObjects[end]->pack() == m_visibleObjects[first]->pack())
            end++;
        drawPack(m_visibleObjects.data() + first, end - first, program, instanced);
        first = end;
    }
    // Whatever draws next must not inherit the last model's map.
    if (instanced) {
        instanced->setMaterialMap(nullptr, nullptr);
        ctx->setCurrentProgram(program);
    }
    program->setMaterialMap(nullptr, nullptr);
}

// The run must hold at least one object, all of the same pack and sorted by model, since the first
// one names the pack and a model's objects are found by comparing neighbours.
void ZoneObjects::drawPack(ObjectActor *const *run, int count, RenderProgram *program,
                           RenderProgram *instanced)
{
    ObjectPack *pack = run[0]->pack();
    if (!pack)
        return;
    // The zone's pack is ready once its colours are on the GPU too; nothing else polls the
    // shared packs whose models characters hold.
    if (pack == m_pack ? m_state != Uploaded : !pack->upload())
        return;
    RenderContext *ctx = m_zone->host()->renderContext();
    MeshBuffer *buffer = pack->buffer();
    const bool batched = instanced && instanced->drawsInstancesOf(buffer);
    RenderProgram *drawing = batched ? instanced : program;
    if (instanced)
        ctx->setCurrentProgram(drawing);
    const bool lighting = m_zone->host()->hasFlag(Lighting);
    const matrix4 view = ctx->matrix(RenderContext::ModelView);
    int first = 0;
    while (first < count) {
        WLDMesh *mesh = run[first]->mesh();
        int end = first + 1;
        while (end < count && run[end]->mesh() == mesh)
            end++;
        WLDMaterialPalette *palette = mesh->palette();
        buffer->addMaterialGroups(mesh->data());
        drawing->setMaterialMap(palette->array(), palette->map());
        drawing->beginDrawMesh(buffer, palette->array(), nullptr, 0);
        for (int i = first; i < end; i++) {
            const matrix4 m = view * run[i]->modelMatrix();
            // Without instancing, each lit object is drawn at once with its own colour segment. In
            // the other cases its matrix is collected for a shared call after the loop.
            if (lighting && !batched)
                drawing->drawMeshBatch(&m, &run[i]->colorSegment(), 1);
            else
                m_matrices.append(m);
            if (lighting && batched) {
                // One base per matrix, at the same index. 0 is a valid base, for colours that
                // start at their mesh's first vertex, so an object without colours needs the
                // separate NO_COLORS value.
                const BufferSegment &colors = run[i]->colorSegment();
                m_colorBases.append(colors.count ? int32_t(colors.offset)
                                                 : RenderProgram::NO_COLORS);
            }
        }
        if (batched) {
            drawing->drawMeshInstances(m_matrices.constData(),
                                       lighting ? m_colorBases.constData() : nullptr,
                                       unsigned(m_matrices.size()));
        } else if (!lighting) {
            drawing->drawMeshBatch(m_matrices.constData(), nullptr, unsigned(m_matrices.size()));
        }
        m_matrices.clear();
        m_colorBases.clear();
        drawing->endDrawMesh();
        // The groups were added for this model alone and must be gone before the next one adds its
        // own.
        buffer->matGroups.clear();
        first = end;
    }
}

ObjectActor *ZoneObjects::createObject(const ObjectInfo &info)
{
    ObjectActor *object = createFromPacks(modelName(info.name), &info);
    if (!object)
        return nullptr;
    m_bounds.extendTo(object->boundsAA());
    m_objects.append(object);
    // Without an index yet, the spawn stays unindexed until addTo() runs over the owned list.
    if (OctreeIndex *index = m_zone->actors()->index()) {
        index->add(object);
        object->setIndexed(true);
    }
    return object;
}

// The object is not put in m_objects, so unload() does not delete it and it is left to the caller.
// Id 5 asks for the model IT5.
ObjectActor *ZoneObjects::createEquip(unsigned id)
{
    return createFromPacks(QString("IT%1").arg(id), nullptr);
}

ObjectActor *ZoneObjects::createFromPacks(const QString &modelName, const ObjectInfo *info)
{
    ObjectPack *pack = m_zone->host()->packs()->findObjectPack(modelName);
    if (!pack) {
        qDebug("warning: could not find model for object '%s'.", modelName.toLatin1().constData());
        return nullptr;
    }
    WLDMesh *mesh = pack->models().value(modelName);
    // The presence of info picks the constructor: a ground spawn placed from it, or equipment with
    // no placement of its own.
    ObjectActor *object =
        info ? new ObjectActor(*info, mesh, m_zone) : new ObjectActor(mesh, m_zone);
    object->setPack(pack);
    return object;
}

void ZoneObjects::addTo(OctreeIndex *index)
{
    if (!index)
        return;
    for (ObjectActor *object : qAsConst(m_objects)) {
        index->add(object);
        object->setIndexed(true);
    }
}

void ZoneObjects::resetVisible()
{
    // Drops only the pointers; the objects stay alive.
    m_visibleObjects.clear();
}
