/*
 * Owns the characters of a zone and the packs their models come from, and drives them through each
 * frame. The actors in m_actors, keyed by spawn ID, are updated; m_visibleActors is a borrowed
 * list, refilled from outside, that limits posing and drawing. The player is created once and
 * outlives its entries in the map, so code that frees actors has to spare it. On the way out
 * actors leave the zone first, and models are detached before the packs that hold them are
 * deleted.
 */
#include "game/actors/ZoneActors.h"

#include "game/actors/CharacterActor.h"
#include "game/camera/Camera.h"
#include "game/pack/CharacterPack.h"
#include "game/pack/GamePacks.h"
#include "game/world/OctreeIndex.h"
#include "game/zone/PlayerUpdateSink.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneHost.h"
#include "render/AutoCounterStat.h"
#include "render/AutoTimerStat.h"
#include "render/RenderContext.h"

namespace {

// Limit on the depth of the octree made in createIndex.
const int INDEX_MAX_DEPTH = 8;

} // namespace

ZoneActors::ZoneActors(Zone *zone) : m_zone(zone)
{
    m_player = new CharacterActor(zone, true);
}

ZoneActors::~ZoneActors()
{
    for (CharacterActor *actor : qAsConst(m_actors)) {
        // The player may or may not be in the map, so it is skipped here and deleted once below.
        if (actor != m_player)
            delete actor;
    }
    m_actors.clear();
    delete m_player;
    qDeleteAll(m_characterPacks);
    delete m_index;
}

ZoneHost *ZoneActors::host() const
{
    return m_zone ? m_zone->host() : nullptr;
}

// Appends without looking for duplicates; an actor added twice is posed twice.
void ZoneActors::addVisibleActors(const QVector<CharacterActor *> &actors)
{
    m_visibleActors += actors;
}

void ZoneActors::createIndex(const AABox &bounds)
{
    // An existing index is kept and the new bounds are ignored until unload removes it.
    if (!m_index)
        m_index = new OctreeIndex(bounds, INDEX_MAX_DEPTH);
}

CharacterPack *ZoneActors::loadCharacters(const QString &archivePath, const QString &wldName)
{
    ZoneHost *g = host();
    if (!g)
        return nullptr;
    return addCharacters(readCharacters(g, archivePath, wldName));
}

// Works on its arguments alone and leaves the zone's list untouched. The caller owns the returned
// pack until addCharacters takes it; null means the load failed.
CharacterPack *ZoneActors::readCharacters(PackHost *host, const QString &archivePath,
                                          const QString &wldName)
{
    auto *pack = new CharacterPack(wldName, host);
    if (!pack->load(archivePath, wldName)) {
        delete pack;
        return nullptr;
    }
    return pack;
}

// Takes ownership in every case: the pack is either kept or deleted. Callers must go on with the
// returned pointer, which may be a pack of the same name that was there before.
CharacterPack *ZoneActors::addCharacters(CharacterPack *pack)
{
    ZoneHost *g = host();
    if (!pack || !g) {
        delete pack;
        return nullptr;
    }
    for (CharacterPack *shared : g->packs()->characterPacks()) {
        if (shared->name() == pack->name()) {
            delete pack;
            return shared;
        }
    }
    // Left until after the search for a duplicate, so a pack about to be deleted costs no work.
    pack->resolveAnimations();
    if (!m_characterPacks.contains(pack))
        m_characterPacks.append(pack);
    return pack;
}

void ZoneActors::spawnPlayer(const SpawnInfo &info)
{
    m_player->setInfo(info);
    // update walks the map, so the player moves only while it has an entry here.
    m_actors[info.spawnID] = m_player;
}

CharacterActor *ZoneActors::createActor(const SpawnInfo &info)
{
    CharacterActor *actor = new CharacterActor(m_zone, false);
    actor->setInfo(info);
    CharacterActor *previous = m_actors.value(info.spawnID);
    // A spawn ID that arrives again replaces its actor. The map still points at the deleted one
    // until the next statement overwrites the entry.
    if (previous)
        deleteActor(previous);
    m_actors[info.spawnID] = actor;
    // Before the player's entry the actor just waits in the map, and playerEntry brings it in with
    // the rest.
    if (m_player->isInZone())
        actor->enteredZone();
    return actor;
}

CharacterActor *ZoneActors::findActor(unsigned spawnID) const
{
    return m_actors.value(spawnID);
}

// Clears the visible list first, so that no draw meets a dead pointer. The map entry is the
// caller's job.
void ZoneActors::deleteActor(CharacterActor *actor)
{
    m_visibleActors.removeAll(actor);
    if (actor != m_player)
        delete actor;
}

bool ZoneActors::removeActor(unsigned spawnID)
{
    auto it = m_actors.find(spawnID);
    if (it == m_actors.end())
        return false;
    CharacterActor *actor = it.value();
    // The entry goes before the actor does, so no lookup can find a deleted one.
    m_actors.erase(it);
    deleteActor(actor);
    return true;
}

void ZoneActors::playerEntry()
{
    for (CharacterActor *actor : qAsConst(m_actors))
        actor->enteredZone();
}

void ZoneActors::playerExit()
{
    // Works on a copy so that m_actors is already empty while the actors are taken down one by
    // one.
    const QMap<unsigned, CharacterActor *> actors = m_actors;
    m_actors.clear();
    for (CharacterActor *actor : actors) {
        actor->leftZone();
        deleteActor(actor);
    }
    // A player whose spawn was removed is still in the zone and must leave its region before
    // the terrain goes.
    if (m_player->isInZone())
        m_player->leftZone();
}

void ZoneActors::unloadActors()
{
    m_zone->playerExit();
}

// Models live in the packs, so each actor must let go of its model, and with it the animation,
// before the packs are deleted.
void ZoneActors::unload()
{
    for (CharacterActor *actor : qAsConst(m_actors)) {
        actor->setModel(nullptr);
        actor->setPack(nullptr);
    }
    // The player outlives the zone's packs, so it must not keep their models either.
    m_player->setModel(nullptr);
    m_player->setPack(nullptr);
    m_visibleActors.clear();
    qDeleteAll(m_characterPacks);
    m_characterPacks.clear();
    delete m_index;
    m_index = nullptr;
    ZoneHost *g = host();
    if (g) {
        g->clearStat(m_drawStat);
        g->clearStat(m_countStat);
    }
}

// Movement runs in steps of fixed length, whatever the frame rate, and the rest is carried over.
// With 2.5 steps of time gathered, two are run and alpha is 0.5, so characters are shown halfway
// between the last two states. A frame too short for a step still moves the blend on.
void ZoneActors::update(const GameUpdate &update)
{
    const double h = 1.0 / ZoneHost::MOVEMENT_TICKS_PER_SEC;
    for (CharacterActor *actor : qAsConst(m_actors))
        actor->preMoveUpdate();
    m_accumulator += update.sinceLastUpdate;
    while (m_accumulator > h) {
        // All actors finish one step before the next begins.
        for (CharacterActor *actor : qAsConst(m_actors))
            actor->updatePosition(h);
        m_accumulator -= h;
    }
    const double alpha = m_accumulator / h;
    for (CharacterActor *actor : qAsConst(m_actors)) {
        actor->interpolateState(alpha);
        actor->postMoveUpdate(update);
    }
    sendPlayerUpdate();
}

void ZoneActors::sendPlayerUpdate()
{
    // Taken before the sink is checked, so without a sink old news is dropped instead of piling
    // up.
    const CharacterActor::PlayerUpdate pending = m_player->takePlayerUpdate();
    const ZoneHost *g = host();
    PlayerUpdateSink *sink = g ? g->playerUpdates() : nullptr;
    if (!sink)
        return;
    // Zone changes go out ahead of the state, in the order the points were touched.
    for (unsigned zonePointID : pending.zonePoints)
        sink->changeZone(zonePointID);
    if (pending.stateDue)
        sink->sendPlayerUpdate(pending.spawnID, pending.state);
}

void ZoneActors::resetVisible()
{
    m_visibleActors.clear();
}

// Posing bones and placing held items is spent on visible characters alone. It needs the matrices
// that update has computed.
void ZoneActors::updateVisible(const GameUpdate &)
{
    for (CharacterActor *actor : qAsConst(m_visibleActors))
        actor->updateAnimationState();
}

void ZoneActors::draw(RenderProgram *program)
{
    ZoneHost *g = host();
    RenderContext *ctx = g ? g->renderContext() : nullptr;
    if (!ctx || !ctx->isValid())
        return;
    AutoCounterStat count(m_countStat, ctx, "Characters", float(m_visibleActors.size()));
    AutoTimerStat timer(m_drawStat, ctx, "Characters CPU (ms)", FrameStat::CPUTime);
    // The player has its own conditions and does not depend on the visible list; the loop skips it
    // so that it is not drawn twice.
    drawPlayer(program);
    for (CharacterActor *actor : qAsConst(m_visibleActors)) {
        if (actor != m_player)
            actor->draw(ctx, program);
    }
}

// Without a host there is no distance to compare with, and the answer is false.
bool ZoneActors::isFirstPerson() const
{
    const ZoneHost *g = host();
    return g && m_zone->camera()->cameraDistance() <= g->minDistanceToShowCharacter();
}

bool ZoneActors::isDrawn(const CharacterActor *actor) const
{
    return actor && actor->hasBody() && !(actor == m_player && isFirstPerson());
}

void ZoneActors::drawPlayer(RenderProgram *program)
{
    ZoneHost *g = host();
    RenderContext *ctx = g ? g->renderContext() : nullptr;
    if (!m_player || !ctx || !ctx->isValid() || isFirstPerson())
        return;
    m_player->draw(ctx, program);
    MeshData *capsule = g->packs()->capsule();
    if (!capsule || !g->hasFlag(ShowCapsule))
        return;
    ctx->pushMatrix();
    ctx->translate(m_player->location());
    ctx->rotateZ(m_player->heading());
    const float r = m_player->capsuleRadius();
    // The default capsule, radius 1 and height 6, gives a scale of 1, 1 and 1.5.
    ctx->scale(r, r, m_player->capsuleHeight() * 0.25f);
    g->drawBuiltinObject(capsule, program);
    ctx->popMatrix();
}
