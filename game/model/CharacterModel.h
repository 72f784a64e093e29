#ifndef TARVANE_GAME_MODEL_CHARACTERMODEL_H
#define TARVANE_GAME_MODEL_CHARACTERMODEL_H

#include "core/catalogue/CharacterInfo.h"
#include "core/catalogue/RaceInfo.h"
#include "game/model/AssetLoadState.h"

#include <QList>
#include <QString>
#include <QVector>

class ActorDefFragment;
class Animation;
class MeshBuffer;
class MeshDefFragment;
class RenderContext;
class Skeleton;
class WLDMesh;
class WLDModelSkin;

// A character model: the main mesh whose palette serves every part, the meshes of all skins,
// the skins, a skeleton and the animations by character animation number.
class CharacterModel
{
public:
    static constexpr unsigned ANIMATION_COUNT = 44;

    // Skin 0 starts with the main mesh as its only part.
    explicit CharacterModel(WLDMesh *mainMesh);
    virtual ~CharacterModel();
    CharacterModel(const CharacterModel &) = delete;
    CharacterModel &operator=(const CharacterModel &) = delete;

    MeshBuffer *buffer() const { return m_buffer; }
    void setBuffer(MeshBuffer *buffer) { m_buffer = buffer; }
    AssetLoadState state() const { return m_state; }
    // The fence of an upload in progress, or null.
    void *fence() const { return m_fence; }
    void setFence(void *fence) { m_fence = fence; }
    // Not owned.
    Skeleton *skeleton() const { return m_skeleton; }
    void setSkeleton(Skeleton *skeleton);
    const QVector<WLDModelSkin *> &skins() const { return m_skins; }
    WLDMesh *mainMesh() const { return m_mainMesh; }
    const QList<WLDMesh *> &meshes() const { return m_meshes; }
    RaceID race() const { return m_race; }
    void setRace(RaceID race) { m_race = race; }
    GenderID gender() const { return m_gender; }
    void setGender(GenderID gender) { m_gender = gender; }
    QString animBase() const { return m_animBase; }
    void setAnimBase(const QString &animBase) { m_animBase = animBase; }

    WLDModelSkin *defaultSkin() const;
    // That skin when it exists, else the default skin.
    WLDModelSkin *skin(unsigned id) const;
    // A new skin starts with the default skin's parts.
    WLDModelSkin *getOrCreateSkin(unsigned id);

    // Looks every character animation up by its code in the skeleton's animations.
    void updateAnimations();
    // Animation 0 stands in for one the skeleton lacks; null without a skeleton.
    Animation *animation(CharacterAnimation id) const;

    // Advances the upload one step without blocking; true once uploaded.
    bool upload(RenderContext *ctx);

    // The mesh definitions the actor uses: its mesh instances and the skins of its skeletons.
    static QList<MeshDefFragment *> listMeshes(ActorDefFragment *actor);

private:
    friend class WLDModelSkin;

    MeshBuffer *m_buffer = nullptr;
    AssetLoadState m_state = Loaded;
    void *m_fence = nullptr;
    Skeleton *m_skeleton = nullptr;
    QVector<WLDModelSkin *> m_skins;
    WLDMesh *m_mainMesh;
    QList<WLDMesh *> m_meshes;
    RaceID m_race = 0;
    GenderID m_gender = 0;
    QString m_animBase;
    Animation *m_animations[ANIMATION_COUNT];
};

#endif
