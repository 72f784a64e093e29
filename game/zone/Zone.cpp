/*
 * Loads one zone, advances it each frame and draws it. The forms of load() and startLoad() all end
 * in loadZone(), which unloads the old zone and sets m_loader to work; takeArchive() and
 * buildStage() then move what was read into the zone, and the last stage sets m_loaded. update()
 * moves everything and rebuilds the lists of what is visible, and draw() renders the parts that
 * the host's flags ask for. unload() takes down a finished or a half-built zone alike.
 */
#include "game/zone/Zone.h"

#include "core/pfs/PFSArchive.h"
#include "core/sound/SoundTrigger.h"
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/fragments/LightSourceFragment.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/collision/CollisionWorld.h"
#include "game/objects/ObjectActor.h"
#include "game/objects/ZoneObjects.h"
#include "game/sky/ZoneSky.h"
#include "game/world/OctreeIndex.h"
#include "game/zone/LightActor.h"
#include "game/zone/RegionActor.h"
#include "game/zone/ZoneHost.h"
#include "game/zone/ZoneRenderValues.h"
#include "game/zone/ZoneTerrain.h"
#include "render/AutoCounterStat.h"
#include "render/FogParams.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"

#include <utility>

namespace {

// Characters in the index are found through their regions instead.
void addVisibleObject(Actor *actor, void *objects)
{
    // The index holds lights as well, which the cast below would misread as objects.
    if (actor->type() == ObjectActor::Kind)
        static_cast<ZoneObjects *>(objects)->visibleObjects().append(
            static_cast<ObjectActor *>(actor));
}

} // namespace

// These parts live as long as the zone; unload() only empties them for the next load.
Zone::Zone(ZoneHost *host) : m_host(host)
{
    m_info.clear();
    m_world = new CollisionWorld();
    m_camera = new Camera(host);
    m_terrain = new ZoneTerrain(this);
    m_objects = new ZoneObjects(this);
    m_actors = new ZoneActors(this);
    m_loader = new ZoneLoader(this);
}

Zone::~Zone()
{
    // A worker still reading is waited for before anything it points at goes.
    delete m_loader;
    // unload() tests this pointer and would otherwise call cancel() on the deleted loader.
    m_loader = nullptr;
    unload();
    // Characters hold shapes of the collision world and sit in the terrain's regions.
    delete m_actors;
    delete m_objects;
    delete m_terrain;
    delete m_world;
    delete m_camera;
}

bool Zone::load(QString assetDir, const ZoneInfo &info)
{
    return loadZone(assetDir, info, ZoneRenderValues::missing(info), false);
}

void Zone::startLoad(QString assetDir, const ZoneInfo &info)
{
    loadZone(assetDir, info, ZoneRenderValues::missing(info), true);
}

bool Zone::loadZone(const QString &assetDir, const ZoneInfo &info, bool deriveValues,
                    bool inBackground)
{
    // The zone already loaded is not read again, only its values are set anew. An ID of 0
    // identifies nothing, so such a zone loads afresh each time.
    if (m_loaded && info.zoneID != 0 && info.zoneID == m_info.zoneID) {
        setInfo(info, deriveValues);
        return true;
    }
    // A background request for the zone already on its way joins that load, which keeps the info
    // it began with; a foreground one cancels it in unload() and starts over.
    if (inBackground && isLoading() && info.zoneID != 0 && info.zoneID == m_loader->info().zoneID)
        return true;
    unload();
    // What is shown while loading, such as the sky, is the new zone's.
    m_info = info;
    if (!inBackground)
        return m_loader->run(assetDir, info, deriveValues);
    m_loader->start(assetDir, info, deriveValues);
    // True here only means that the load has begun; its outcome arrives as loaded() or
    // loadFailed().
    return true;
}

void Zone::beginLoading()
{
    emit loading();
}

// The exchange empties the field in files as the zone takes the pointer over, so the archive has
// one owner. An archive that did not open stays with the zone until unload().
bool Zone::takeArchive(ZoneFiles &files)
{
    m_archive = std::exchange(files.archive, nullptr);
    return m_archive->isOpen() || failLoad();
}

// Returns false so that a caller can join it to a step with a logical or: the signal goes out only
// if the step failed, and the whole is then false.
bool Zone::failLoad()
{
    emit loadFailed(m_loader->info().shortName);
    return false;
}

// Builds one part of the zone from the files read. The stages depend on their order: the objects
// take the terrain's bounds, the index takes the objects' bounds, and the last stage may derive
// rendering values from the terrain. After a failure, what was built stays until unload().
bool Zone::buildStage(ZoneLoader::Stage stage, ZoneFiles &files)
{
    switch (stage) {
    case ZoneLoader::BuildingTerrain:
        m_wld = std::exchange(files.wld, nullptr);
        return m_terrain->load(std::exchange(files.terrain, nullptr)) || failLoad();
    case ZoneLoader::PlacingObjects:
        m_objects->setBounds(m_terrain->bounds());
        if (!m_objects->load(std::exchange(files.objects, nullptr)))
            return failLoad();
        m_actors->createIndex(m_objects->bounds());
        m_objects->addTo(m_actors->index());
        if (!files.lights)
            return failLoad();
        importLightSources(files.lights);
        return true;
    case ZoneLoader::Characters:
        // Without a character archive the zone only has the shared characters.
        m_actors->addCharacters(std::exchange(files.characters, nullptr));
        // Without the file the zone simply has no sound triggers.
        m_soundTriggers = std::exchange(files.soundTriggers, {});
        setInfo(files.info, files.deriveValues);
        m_loaded = true;
        emit loaded();
        return true;
    case ZoneLoader::Idle:
    case ZoneLoader::ReadingArchives:
        break;
    }
    return false;
}

void Zone::setInfo(const ZoneInfo &info, bool deriveValues)
{
    m_info = info;
    if (deriveValues)
        ZoneRenderValues::derive(m_info, m_terrain->bounds());
    // Applied last, so that the user's values win over both the record's and the derived ones.
    ZoneRenderValues::applyOverrides(m_info, m_host->userZoneValues(m_info.shortName));
}

bool Zone::load(QString assetDir, QString zoneName)
{
    return loadByName(assetDir, zoneName, false);
}

void Zone::startLoad(QString assetDir, QString zoneName)
{
    loadByName(assetDir, zoneName, true);
}

bool Zone::loadByName(const QString &assetDir, const QString &zoneName, bool inBackground)
{
    ZoneInfo info;
    if (!info.findByName(zoneName)) {
        // Known only by its files: every rendering value comes from the zone itself.
        info.clear();
        info.shortName = zoneName;
        return loadZone(assetDir, info, true, inBackground);
    }
    return loadZone(assetDir, info, ZoneRenderValues::missing(info), inBackground);
}

void Zone::importLightSources(WLDData *wld)
{
    quint16 lightID = 0;
    OctreeIndex *index = m_actors->index();
    for (LightSourceFragment &source : wld->table()->byClass<LightSourceFragment>()) {
        auto *light = new LightActor(&source, lightID++);
        m_lights.append(light);
        // Found there by what they light.
        if (index)
            index->add(light);
    }
}

// Also clears up after a load that did not finish: what was built is released, but the signals and
// unloadActors() are left out, as they belong to a finished load.
void Zone::unload()
{
    if (m_loader)
        m_loader->cancel();
    if (m_loaded)
        emit unloading();
    qDeleteAll(m_soundTriggers);
    m_soundTriggers.clear();
    if (m_loaded)
        m_actors->unloadActors();
    // The index goes first: it points at the lights.
    m_actors->unload();
    qDeleteAll(m_lights);
    m_lights.clear();
    m_objects->unload();
    m_terrain->unload();
    delete m_wld;
    m_wld = nullptr;
    delete m_archive;
    m_archive = nullptr;
    m_host->clearStat(m_collisionStat);
    if (m_loaded) {
        // Cleared first, so that a handler may load another zone.
        m_loaded = false;
        emit unloaded();
    }
}

void Zone::update(const GameUpdate &update)
{
    CharacterActor *character = player();
    if (!m_loaded || !character->isInZone())
        return;
    // Counted from zero, so that the figure reported at the end covers this update alone.
    m_collisionChecks = 0;
    m_camera->setPlayer(character);
    Frustum &liveFrustum = m_camera->frustum();
    if (RenderContext *ctx = m_host->renderContext())
        liveFrustum.setAspect(ctx->aspectRatio());
    liveFrustum.setFarPlane(m_info.clipFar);
    m_camera->calculateViewFrustum();

    m_terrain->resetVisible();
    // addVisibleObject() only appends, so without this reset an object would be listed again each
    // frame.
    m_objects->resetVisible();
    m_actors->resetVisible();
    m_terrain->update(update);
    m_objects->update(update);
    m_actors->update(update);
    returnFallenPlayer(character);

    const Frustum &frustum = m_camera->realFrustum();
    m_terrain->showVisibleRegions(frustum);
    const bool dump = m_host->hasFlag(DumpVisibleCharacters);
    if (dump)
        qDebug("Visible characters:");
    for (RegionActor *region : m_terrain->visibleRegions()) {
        for (CharacterActor *actor : region->characters()) {
            actor->markEquipVisible();
            if (dump) {
                const vec3 &pos = actor->currentState().position;
                qDebug("0x%x: %s (%f %f %f)", actor->spawnID(), qPrintable(actor->name()),
                       double(pos.x), double(pos.y), double(pos.z));
            }
        }
        m_actors->addVisibleActors(region->characters());
    }
    // With CullObjects off the query reports every actor in the index, so all objects in it count
    // as visible.
    if (OctreeIndex *index = m_actors->index())
        index->findVisible(frustum, addVisibleObject, m_objects, m_host->hasFlag(CullObjects));

    m_actors->updateVisible(update);
    AutoCounterStat count(m_collisionStat, m_host->renderContext(), "Collision checks",
                          float(m_collisionChecks));
}

// Puts a player below minimumZ back at the safe point, keeping the heading. With a minimumZ of
// -200, a z of -200 stays and -200.5 returns; a NaN on either side compares false and leaves the
// player alone.
void Zone::returnFallenPlayer(CharacterActor *character)
{
    if (!m_host->hasFlag(PlayerGravity) ||
        !(character->currentState().position.z < m_info.minimumZ))
        return;
    // At rest, or the fall it had would carry it through the floor again.
    SpawnState state = character->currentState();
    state.velocity = vec3();
    state.actorData = vec3();
    character->setState(state);
    // setState() was given the old position along with the cleared velocity, so the move has to
    // follow it.
    character->move(m_info.safePosition, state.heading);
    character->setJumping(false);
    qDebug("Player fell below %g and returns to the safe point.", double(m_info.minimumZ));
}

void Zone::draw(RenderProgram *staticProgram, RenderProgram *actorProgram)
{
    RenderContext *ctx = m_host->renderContext();
    if (!ctx || !ctx->isValid() || !staticProgram)
        return;
    ctx->setCurrentProgram(staticProgram);
    staticProgram->setAmbientLight(vec4(0.4f, 0.4f, 0.4f, 1.0f));
    staticProgram->setMaterialMap(nullptr, nullptr);
    FogParams fog;
    fog.start = m_info.fogStart;
    fog.end = m_info.fogEnd;
    fog.color = m_info.fogColor;
    // A fogDensity of 33 becomes 0.33; with ShowFog off, 0 is passed and the other fog values stay
    // as they are.
    fog.density = m_host->hasFlag(ShowFog) ? m_info.fogDensity * 0.01f : 0.0f;
    staticProgram->setFogParams(fog);
    // The sky brings its own view matrix and writes no depth, so it comes first, before the
    // camera's matrix is pushed, and later drawing covers it. It does not wait for m_loaded:
    // loadZone() has already set the skyType it reads.
    if (m_host->hasFlag(ShowSky) && m_host->sky())
        m_host->sky()->draw(staticProgram, this);

    ctx->setMatrixMode(RenderContext::ModelView);
    ctx->pushMatrix();
    ctx->multiplyMatrix(m_camera->frustum().camera());
    if (m_host->hasFlag(ShowTerrain))
        m_terrain->draw(staticProgram);
    if (m_host->hasFlag(ShowObjects))
        m_objects->draw(staticProgram);
    if (m_host->hasFlag(ShowSoundTriggers)) {
        for (SoundTrigger *trigger : qAsConst(m_soundTriggers))
            staticProgram->drawBox(trigger->bounds());
    }
    if (m_host->hasFlag(FrustumIsFrozen))
        staticProgram->drawFrustum(m_camera->frozenFrustum());
    if (m_host->hasFlag(ShowCharacters)) {
        // Without an actor program the characters fall back to the static one, whatever the
        // GPUSkinning flag says.
        RenderProgram *program =
            m_host->hasFlag(GPUSkinning) && actorProgram ? actorProgram : staticProgram;
        ctx->setCurrentProgram(program);
        // Uniforms are the program's own: the skinning programs need the fog too.
        program->setFogParams(fog);
        m_actors->draw(program);
    }
    ctx->popMatrix();
}

CharacterActor *Zone::player() const
{
    return m_actors->player();
}

void Zone::playerEntry()
{
    m_actors->playerEntry();
    // Sent after the actors have handled the entry, so that handlers run with it done;
    // playerExit() keeps the same order.
    emit playerEntered();
}

void Zone::playerExit()
{
    m_actors->playerExit();
    emit playerLeft();
}

// Appends without clearing the list, and overlapping triggers are all reported. The pointers stay
// the zone's and are valid only until unload().
void Zone::currentSoundTriggers(QVector<SoundTrigger *> &triggers) const
{
    const vec3 &location = player()->location();
    for (SoundTrigger *trigger : m_soundTriggers) {
        if (trigger->bounds().contains(location))
            triggers.append(trigger);
    }
}
