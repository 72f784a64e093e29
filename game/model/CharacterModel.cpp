/*
 * Holds a character's meshes, skins and animations together and moves the meshes to the GPU. The
 * constructor builds skin 0 from the main mesh, and later skins start from its parts, so several
 * skins can point at one mesh. The model's own mesh list is therefore the one that frees them.
 * upload() is meant to be called repeatedly: it first fills one buffer from that list, then polls
 * the textures and the fence until both are done.
 */
#include "game/model/CharacterModel.h"

#include "core/animation/Animation.h"
#include "core/animation/Skeleton.h"
#include "core/wld/fragments/ActorDefFragment.h"
#include "core/wld/fragments/HierSpriteDefFragment.h"
#include "core/wld/fragments/HierSpriteFragment.h"
#include "core/wld/fragments/MeshFragment.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/model/WLDMesh.h"
#include "game/model/WLDModelSkin.h"
#include "render/MaterialArray.h"
#include "render/MeshBuffer.h"
#include "render/MeshData.h"
#include "render/RenderContext.h"

#include <algorithm>

CharacterModel::CharacterModel(WLDMesh *mainMesh) : m_mainMesh(mainMesh)
{
    std::fill(std::begin(m_animations), std::end(m_animations), nullptr);
    m_meshes.append(mainMesh);
    WLDModelSkin *skin = new WLDModelSkin(0, this);
    skin->setParts({mainMesh});
    m_skins.append(skin);
}

CharacterModel::~CharacterModel()
{
    qDeleteAll(m_skins);
    qDeleteAll(m_meshes);
}

void CharacterModel::setSkeleton(Skeleton *skeleton)
{
    // The animation table holds pointers taken from the skeleton, so it is rebuilt with every
    // change of skeleton; a null skeleton sets its entries to null.
    m_skeleton = skeleton;
    updateAnimations();
}

WLDModelSkin *CharacterModel::defaultSkin() const
{
    return m_skins.isEmpty() ? nullptr : m_skins.first();
}

WLDModelSkin *CharacterModel::skin(unsigned id) const
{
    if (id < unsigned(m_skins.size()) && m_skins[int(id)])
        return m_skins[int(id)];
    return defaultSkin();
}

WLDModelSkin *CharacterModel::getOrCreateSkin(unsigned id)
{
    // Ids skipped by the resize stay null, and skin() answers those with the default skin. Asking
    // for id 3 when only skin 0 exists gives four entries, with 1 and 2 null.
    if (unsigned(m_skins.size()) <= id)
        m_skins.resize(int(id) + 1);
    WLDModelSkin *&entry = m_skins[int(id)];
    if (!entry) {
        entry = new WLDModelSkin(id, this);
        WLDModelSkin *base = defaultSkin();
        if (base && base != entry)
            entry->setParts(base->parts());
    }
    return entry;
}

void CharacterModel::updateAnimations()
{
    const QMap<QString, Animation *> animations =
        m_skeleton ? m_skeleton->animations() : QMap<QString, Animation *>();
    for (unsigned i = 0; i < ANIMATION_COUNT; i++)
        m_animations[i] = animations.value(CharacterInfo::findAnimationName(i), nullptr);
}

Animation *CharacterModel::animation(CharacterAnimation id) const
{
    if (!m_skeleton || id >= ANIMATION_COUNT)
        return nullptr;
    // Entry 0 can be null as well, so callers may get null even with a skeleton set.
    return m_animations[id] ? m_animations[id] : m_animations[0];
}

bool CharacterModel::upload(RenderContext *ctx)
{
    if (!ctx || !ctx->isValid())
        return false;
    WLDMaterialPalette *palette = m_mainMesh->palette();
    MaterialArray *array = palette ? palette->createArray() : nullptr;
    // This branch runs once, as it leaves the Loaded state. Only meshes in the list at this moment
    // are copied to the buffer; a part added later gets no data here, and WLDModelSkin::draw
    // passes over parts without data.
    if (m_state == Loaded) {
        if (array)
            array->uploadArray(ctx, false);
        m_state = Uploading;
        m_buffer = new MeshBuffer();
        for (WLDMesh *mesh : m_meshes)
            mesh->importFrom(m_buffer, 0)->updateTexCoords(array, true);
        m_buffer->upload(ctx);
        m_buffer->clearIndices();
        m_fence = ctx->createFence();
    } else if (m_state == Uploading) {
        const bool texturesDone = !array || array->checkUpload(ctx) == UploadComplete;
        // Without a fence (the driver gave none) there is nothing to wait for.
        if (texturesDone && (!m_fence || ctx->isFenceSignaled(m_fence))) {
            ctx->deleteFence(m_fence);
            m_fence = nullptr;
            m_state = Uploaded;
        }
    }
    // The call that starts the upload still returns false, so the caller needs at least one more
    // to see true.
    return m_state == Uploaded;
}

QList<MeshDefFragment *> CharacterModel::listMeshes(ActorDefFragment *actor)
{
    QList<MeshDefFragment *> meshes;
    if (!actor)
        return meshes;
    // A definition reached twice is listed twice. Models of other types and instances without a
    // definition are passed over.
    for (WLDFragment *model : actor->models) {
        if (const MeshFragment *mesh = dynamic_cast<MeshFragment *>(model)) {
            if (mesh->def)
                meshes.append(mesh->def);
        } else if (const HierSpriteFragment *sprite = dynamic_cast<HierSpriteFragment *>(model)) {
            const HierSpriteDefFragment *skeleton =
                dynamic_cast<HierSpriteDefFragment *>(sprite->def);
            if (!skeleton)
                continue;
            for (WLDFragment *skin : skeleton->skins) {
                const MeshFragment *part = dynamic_cast<MeshFragment *>(skin);
                if (part && part->def)
                    meshes.append(part->def);
            }
        }
    }
    return meshes;
}
