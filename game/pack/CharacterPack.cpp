/*
 * Turns the actors of a WLD file into character models keyed by name, then adds alternate skins,
 * skin materials, skeletons and animation tracks to them. The stages in load() must keep their
 * order, because the later ones look their model up in the map that the first one fills. Meshes,
 * materials, skeletons and tracks find their model through parts of their own names. Tracks point
 * into the pack's single frame array, so they are valid only until clear() or the next load().
 * resolveAnimations() is a separate step after load(), since a base skeleton can come from another
 * pack.
 */
#include "game/pack/CharacterPack.h"

#include "core/animation/BoneTrack.h"
#include "core/animation/Skeleton.h"
#include "core/catalogue/RaceInfo.h"
#include "core/pfs/PFSArchive.h"
#include "core/stream/LoadMessages.h"
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/fragments/ActorDefFragment.h"
#include "core/wld/fragments/HierSpriteDefFragment.h"
#include "core/wld/fragments/HierSpriteFragment.h"
#include "core/wld/fragments/MaterialDefFragment.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "core/wld/fragments/MeshFragment.h"
#include "core/wld/fragments/TrackDefFragment.h"
#include "core/wld/fragments/TrackFragment.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/material/WLDMaterialSlot.h"
#include "game/model/CharacterModel.h"
#include "game/model/WLDMesh.h"
#include "game/model/WLDModelSkin.h"
#include "game/pack/GamePacks.h"
#include "game/pack/PackHost.h"
#include "render/MaterialArray.h"
#include "render/MeshBuffer.h"
#include "render/RenderContext.h"

#include <QHash>

namespace {

// Inclusive: the search tries ids 0 to 384.
const RaceID LAST_RACE = 384;

// The run of m_frames that one track definition occupies. Definitions of 3 and 5 frames, in that
// order, give the runs (0, 3) and (3, 5).
struct TrackEntry
{
    QString name;
    int firstFrame = 0;
    int frameCount = 0;
};

} // namespace

// The host is not owned and may be null. When given, it must outlive the pack, because the
// destructor's clear() asks it for the render context.
CharacterPack::CharacterPack(const QString &name, PackHost *host) : m_name(name), m_host(host) {}

CharacterPack::~CharacterPack()
{
    clear();
}

bool CharacterPack::load(const QString &archivePath, const QString &wldName)
{
    clear();
    m_archive = new PFSArchive(archivePath);
    m_wld = WLDData::fromArchive(m_archive, wldName);
    if (!m_wld) {
        delete m_archive;
        m_archive = nullptr;
        return false;
    }
    importCharacters(m_archive, m_wld);
    importCharacterPalettes(m_archive, m_wld);
    importSkeletons(m_wld);
    return true;
}

void CharacterPack::importCharacters(PFSArchive *archive, WLDData *wld)
{
    for (ActorDefFragment &actor : wld->table()->byClass<ActorDefFragment>()) {
        const QString name = QString(actor.name()).remove("_ACTORDEF");
        // Actor "ABC_ACTORDEF" gives the name "ABC" and needs a mesh called "ABC_DMSPRITEDEF";
        // without one the actor is skipped with a warning.
        const QString mainName = name + "_DMSPRITEDEF";
        const QList<MeshDefFragment *> meshes = CharacterModel::listMeshes(&actor);
        MeshDefFragment *mainDef = nullptr;
        for (MeshDefFragment *def : meshes) {
            if (def->name() == mainName) {
                mainDef = def;
                break;
            }
        }
        if (actor.models.isEmpty() || !mainDef) {
            LoadMessages::write(
                QStringLiteral("Warning: could not find main mesh for actor '%1'.").arg(name));
            continue;
        }
        WLDMesh *mainMesh = new WLDMesh(mainDef, 0);
        WLDMaterialPalette *palette = mainMesh->importPalette(archive);
        CharacterModel *model = new CharacterModel(mainMesh);
        WLDModelSkin *skin = model->defaultSkin();
        // The main mesh entered the model through the constructor, so only the other meshes are
        // added. Their materials join the main mesh's palette, which the whole model shares.
        for (MeshDefFragment *def : meshes) {
            if (def == mainDef)
                continue;
            skin->addPart(def);
            palette->addMeshMaterials(def, 0);
        }
        // Only reports fragments of other kinds; the model is kept all the same.
        for (WLDFragment *fragment : actor.models) {
            if (fragment && fragment->kind() != HierSpriteFragment::KIND &&
                fragment->kind() != MeshFragment::KIND) {
                LoadMessages::write(QStringLiteral("Unknown model fragment kind (0x%1) %2")
                                        .arg(fragment->kind(), 2, 16, QLatin1Char('0'))
                                        .arg(fragment->name()));
            }
        }
        findModelRaceGender(model, name);
        // When two actors have the same name the later one wins. No skeleton exists yet at this
        // stage, so deleting the model is enough.
        delete m_models.value(name, nullptr);
        m_models.insert(name, model);
    }

    // Second pass, for meshes that no actor has claimed: each may be a variant of a default part
    // under another skin number. It needs the complete model map, hence a loop of its own.
    for (MeshDefFragment &def : wld->table()->byClass<MeshDefFragment>()) {
        if (def.handled())
            continue;
        QString actorName, meshName;
        unsigned skinID = 0;
        WLDModelSkin::explodeMeshName(def.name(), actorName, meshName, skinID);
        CharacterModel *model = m_models.value(actorName, nullptr);
        if (!model || meshName.isEmpty())
            continue;
        WLDModelSkin *skin = model->getOrCreateSkin(skinID);
        const QList<WLDMesh *> parts = model->defaultSkin()->parts();
        for (WLDMesh *part : parts) {
            QString partActor, partMesh;
            unsigned partSkin = 0;
            WLDModelSkin::explodeMeshName(part->def()->name(), partActor, partMesh, partSkin);
            // A variant takes the place of the default part with the same mesh name. The skin
            // numbers must differ, so a mesh never replaces a part of its own skin.
            if (partMesh == meshName && partSkin != skinID) {
                skin->replacePart(part, &def);
                model->mainMesh()->palette()->addMeshMaterials(&def, skinID);
            }
        }
    }
}

void CharacterPack::importCharacterPalettes(PFSArchive *, WLDData *wld)
{
    for (MaterialDefFragment &def : wld->table()->byClass<MaterialDefFragment>()) {
        if (def.handled())
            continue;
        QString charName, partName;
        unsigned skinID = 0;
        if (!WLDMaterialPalette::explodeName(&def, charName, skinID, partName))
            continue;
        CharacterModel *model = m_models.value(charName, nullptr);
        if (!model)
            continue;
        // The skin is created even if no slot matches, so a skin that differs from the default
        // only in its materials exists too.
        model->getOrCreateSkin(skinID);
        if (WLDMaterialSlot *slot = model->mainMesh()->palette()->slotByName(partName))
            slot->addSkinMaterial(skinID, &def);
    }
}

void CharacterPack::importSkeletons(WLDData *wld)
{
    const WLDFragmentArray<TrackDefFragment> trackDefs = wld->table()->byClass<TrackDefFragment>();
    QVector<TrackEntry> entries;
    QHash<quint32, int> entryByID;
    int total = 0;
    // Counting first lets the array be reserved in one go, so appending the frames does not
    // reallocate it.
    for (const TrackDefFragment &def : trackDefs)
        total += def.frames.size();
    m_frames.clear();
    m_frames.reserve(total);
    for (const TrackDefFragment &def : trackDefs) {
        TrackEntry entry;
        entry.name = def.name();
        entry.firstFrame = m_frames.size();
        entry.frameCount = def.frames.size();
        m_frames += def.frames;
        entryByID.insert(def.ID(), entries.size());
        entries.append(entry);
    }
    // The frames are complete here and never move again, so tracks can point into them.
    auto trackFor = [&](const TrackFragment *track) {
        if (!track || !track->def)
            return BoneTrack();
        // A track whose definition is not in the table gets an empty BoneTrack, as does a null
        // track.
        const int index = entryByID.value(track->def->ID(), -1);
        if (index < 0)
            return BoneTrack();
        const TrackEntry &entry = entries[index];
        return BoneTrack(entry.name, m_frames.constData() + entry.firstFrame,
                         quint32(entry.frameCount));
    };

    for (HierSpriteDefFragment &def : wld->table()->byClass<HierSpriteDefFragment>()) {
        const QString name = QString(def.name()).remove("_HS_DEF");
        CharacterModel *model = m_models.value(name, nullptr);
        if (!model)
            continue;
        QVector<BoneTrack> tracks;
        tracks.reserve(def.nodes.size());
        // One track is appended per node, an empty one if the node has none, so that track indices
        // keep matching node indices.
        for (const SkeletonNode &node : def.nodes)
            tracks.append(trackFor(dynamic_cast<TrackFragment *>(node.track)));
        delete model->skeleton();
        model->setSkeleton(new Skeleton(def.nodes, tracks, def.boundingRadius));
    }

    // Runs after the skeletons are set, as it adds to them. The first three characters of a track
    // name are the animation and the next three the model: "C01ABCPE_TRACK" adds animation "C01"
    // to model "ABC". Only models with names of at most three characters can match here.
    for (const TrackFragment &track : wld->table()->byClass<TrackFragment>()) {
        if (!track.def)
            continue;
        const QString name = track.name();
        CharacterModel *model = m_models.value(name.mid(3, 3), nullptr);
        if (!model || !model->skeleton())
            continue;
        model->skeleton()->addTrack(name.left(3), trackFor(&track));
    }
}

// The first race that uses the name wins, its male model being tried before its female one. If no
// race matches, the model's race, gender and animation base are left as they were.
void CharacterPack::findModelRaceGender(CharacterModel *model, const QString &name) const
{
    for (RaceID id = 0; id <= LAST_RACE; id++) {
        RaceInfo race;
        if (!race.findByID(id))
            continue;
        if (race.maleModel && name == QLatin1String(race.maleModel)) {
            model->setRace(id);
            model->setGender(0);
            model->setAnimBase(QString::fromLatin1(race.maleAnimBase));
            return;
        }
        if (race.femaleModel && name == QLatin1String(race.femaleModel)) {
            model->setRace(id);
            model->setGender(1);
            model->setAnimBase(QString::fromLatin1(race.femaleAnimBase));
            return;
        }
    }
}

// A missing base does not stop the loop: the other models still get their animations, and only the
// result tells of the failure. Models without a skeleton or a base are skipped and do not count as
// failures.
bool CharacterPack::resolveAnimations()
{
    bool allFound = true;
    for (CharacterModel *model : m_models) {
        if (!model->skeleton() || model->animBase().isEmpty())
            continue;
        if (Skeleton *base = findSkeleton(model->animBase()))
            model->skeleton()->copyAnimationsFrom(base);
        else
            allFound = false;
    }
    // Refreshes every model, including those without a base, and only after all copying is done.
    for (CharacterModel *model : m_models)
        model->updateAnimations();
    return allFound;
}

// The pack's own models come first. An own model without a skeleton does not end the search, which
// then goes on to the host's packs.
Skeleton *CharacterPack::findSkeleton(const QString &name) const
{
    CharacterModel *own = m_models.value(name, nullptr);
    if (own && own->skeleton())
        return own->skeleton();
    GamePacks *packs = m_host ? m_host->packs() : nullptr;
    CharacterPack *pack = packs ? packs->findCharacterPack(name) : nullptr;
    if (!pack)
        return nullptr;
    CharacterModel *model = pack->m_models.value(name, nullptr);
    return model ? model->skeleton() : nullptr;
}

// Frees the models before the WLD data, since their meshes refer to its fragments, and before the
// frames their tracks point into. GPU resources are released through the context while the models
// that lead to them still exist.
void CharacterPack::clear()
{
    RenderContext *ctx = m_host ? m_host->renderContext() : nullptr;
    for (CharacterModel *model : m_models) {
        if (MeshBuffer *buffer = model->buffer()) {
            buffer->clear(ctx);
            delete buffer;
            model->setBuffer(nullptr);
        }
        if (model->fence() && ctx)
            ctx->deleteFence(model->fence());
        model->setFence(nullptr);
        if (WLDMaterialPalette *palette = model->mainMesh()->palette()) {
            if (MaterialArray *array = palette->array())
                array->clear(ctx);
        }
        delete model->skeleton();
        delete model;
    }
    m_models.clear();
    m_frames.clear();
    // Clearing a QVector can keep its capacity; squeezing gives the memory back.
    m_frames.squeeze();
    delete m_wld;
    m_wld = nullptr;
    delete m_archive;
    m_archive = nullptr;
}
