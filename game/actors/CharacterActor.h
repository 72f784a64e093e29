#ifndef TARVANE_GAME_ACTORS_CHARACTERACTOR_H
#define TARVANE_GAME_ACTORS_CHARACTERACTOR_H

#include "core/animation/BoneTransform.h"
#include "core/catalogue/CharacterInfo.h"
#include "core/catalogue/SpawnInfo.h"
#include "core/catalogue/SpawnState.h"
#include "core/math/Matrix4.h"
#include "core/math/Vectors.h"
#include "game/material/SlotID.h"
#include "game/pack/GameUpdate.h"
#include "game/world/Actor.h"

#include <QString>
#include <QVector>

class Animation;
class CharacterModel;
class CharacterPack;
class MaterialMap;
class MeshDefFragment;
class ObjectActor;
class RegionActor;
class RenderContext;
class RenderProgram;
class WLDMaterialPalette;
class ZoneHost;

// One spawn of a zone: the player, another player, a non-player character or a corpse. It
// finds its model by race and gender, dresses it from its equipment, plays the animation that
// fits its movement, carries held items at the attachment points of its skeleton and moves
// in fixed steps with gravity and terrain collision.
class CharacterActor : public Actor
{
public:
    static constexpr ActorType Kind = Character;

    // Attachment points of the skeleton, as track names of the animations.
    enum BoneTrackID
    {
        HeadPoint = 0,
        GuildPoint = 1,
        LeftPoint = 2,
        RightPoint = 3,
        ShieldPoint = 4,
        ATTACH_POINTS = 5
    };

    enum Appearance
    {
        Standing = 100,
        Appearance105 = 105,
        Appearance110 = 110,
        Appearance111 = 111,
        Appearance115 = 115
    };

    enum SpawnEventType
    {
        DeathEvent = 0,
        AppearanceEvent = 14
    };

    // Null for any other value.
    static const char *trackName(int point);
    // A spawn's name as people read it: a_rat00 is "a rat".
    static QString displayName(const QString &spawnName);

    // What a frame of the player's movement has for the server: the zone points whose line it
    // touched, in that order, and the state to send when one is due.
    struct PlayerUpdate
    {
        QVector<unsigned> zonePoints;
        bool stateDue = false;
        unsigned short spawnID = 0;
        // Its velocity is in network units.
        SpawnState state;
    };

    CharacterActor(Zone *zone, bool isPlayer);
    ~CharacterActor() override;

    const SpawnInfo &info() const { return m_info; }
    const SpawnState &currentState() const { return m_info.state; }
    const SpawnState &previousState() const { return m_previousState; }
    unsigned spawnID() const { return m_info.spawnID; }
    unsigned skinID() const { return m_info.equipment[Head]; }
    void setSkinID(unsigned id) { m_info.equipment[Head] = id; }
    QString name() const { return m_name; }
    bool isInZone() const { return m_inZone; }
    bool isPlayer() const { return m_isPlayer; }
    bool isCorpse() const;

    int currentHP() const { return m_currentHP; }
    int maxHP() const { return m_maxHP; }
    void updateHP(unsigned current, unsigned max);

    RegionActor *currentRegion() const { return m_currentRegion; }
    // Leaves the old region's list and joins the new one's.
    void setCurrentRegion(RegionActor *region);

    float heading() const { return m_heading; }
    void setHeading(float heading);
    // The per-step displacement of jumping and gravity.
    const vec3 &fallVelocity() const { return m_info.state.actorData; }

    const matrix4 &modelMatrix() const { return m_modelMatrix; }
    const matrix4 &attachMatrix(int point) const { return m_attachMatrices[point]; }
    const vec3 &attachPosition(int point) const { return m_attachPositions[point]; }
    ObjectActor *equipActor(int point) const { return m_equipActors[point]; }
    int attachTrack(int point) const { return m_attachTracks[point]; }
    float scale() const { return m_scale; }
    float capsuleHeight() const { return m_capsuleHeight; }
    float capsuleRadius() const { return m_capsuleRadius; }

    bool isWalking() const { return m_walking; }
    void setWalking(bool walking);
    bool jumping() const { return m_jumping; }
    void setJumping(bool jumping) { m_jumping = jumping; }
    void jump();
    int movementStraight() const { return m_movementStraight; }
    void setMovementStraight(int straight);
    int movementSideways() const { return m_movementSideways; }
    void setMovementSideways(int sideways);

    ZoneHost *host() const;
    CharacterPack *pack() const { return m_pack; }
    void setPack(CharacterPack *pack) { m_pack = pack; }
    CharacterModel *model() const { return m_model; }
    // The material map is sized to the slots of the model's main palette.
    void setModel(CharacterModel *model);
    Animation *animation() const { return m_animation; }
    void setAnimation(Animation *animation);
    Animation *findAnimation(const QString &name) const;
    CharacterAnimation currentAnimation() const { return m_currentAnim; }
    bool animationLoops() const { return m_animLoops; }
    int appearance() const { return m_appearance; }
    double animTime() const { return m_animTime; }
    void setAnimTime(double time) { m_animTime = time; }
    const QVector<BoneTransform> &boneTransforms() const { return m_boneTransforms; }
    MaterialMap *materialMap() const { return m_materialMap; }

    // What draw() shows: a model on the GPU with the skin of the character's head material.
    bool hasBody() const;

    void setInfo(const SpawnInfo &info);
    void setEquip(SlotID slot, unsigned material, unsigned color);
    // Velocities from the server are scaled to world units per second.
    void setState(const SpawnState &state);
    // Places the character without interpolating from where it was.
    void move(const vec3 &position, float heading);
    float speedFactor() const;
    float speed() const;
    void handleAppearance(SpawnEventType event, unsigned arg);
    void handleAnimation(unsigned char animation, unsigned char value);
    // Where the name tag is drawn: above the head point, or for a model without one, above
    // the top of the posed model.
    vec3 tagPos() const;

    void enteredZone();
    void leftZone();

    // The frame around the fixed movement steps: model and shape before, region, matrices and
    // animation after.
    void preMoveUpdate();
    void updatePosition(double dt);
    void handleCollisions();
    void interpolateState(double alpha);
    void postMoveUpdate(const GameUpdate &update);
    // Attachment points and held items; only worth doing for visible characters.
    void updateAnimationState();
    void markEquipVisible();
    void draw(RenderContext *ctx, RenderProgram *program);
    // Model matrix from location, heading and size; the character viewer needs it
    // without the movement step.
    void updateModelMatrix();
    // Only kept while the host has somewhere to send it; taking it empties it.
    PlayerUpdate takePlayerUpdate();

private:
    static constexpr CharacterAnimation NO_ANIMATION = ~0u;

    struct AnimationChoice
    {
        CharacterAnimation animation;
        bool loops;
    };

    static int attachPointOfSlot(SlotID slot);
    void updateMovementAnimation();
    void updateSkinTextures(WLDMaterialPalette *palette, unsigned headSkin);
    AnimationChoice nextAnimation() const;
    void updateAnimation(double now);
    // The player's position for the server, by dead reckoning from the last one sent.
    void recordClientUpdate(double now);
    void releaseEquip();
    // The highest point of the mesh in the current pose, in world space.
    float posedTop(const MeshDefFragment &def) const;

    SpawnInfo m_info;
    QString m_name;
    bool m_inZone = false;
    int m_currentHP = 0;
    int m_maxHP = 0;
    RegionActor *m_currentRegion = nullptr;
    float m_heading = 0.0f;
    matrix4 m_modelMatrix;
    matrix4 m_attachMatrices[ATTACH_POINTS];
    vec3 m_attachPositions[ATTACH_POINTS];
    ObjectActor *m_equipActors[ATTACH_POINTS] = {};
    int m_attachTracks[ATTACH_POINTS];
    float m_scale = 1.0f;
    bool m_walking = false;
    bool m_jumpRequested = false;
    bool m_jumping = false;
    bool m_isPlayer;
    float m_jumpTime = 0.0f;
    int m_movementStraight = 0;
    int m_movementSideways = 0;
    SpawnState m_previousState;
    // Its velocity is in network units.
    SpawnState m_lastSentState;
    double m_lastSentTime = 0.0;
    PlayerUpdate m_playerUpdate;
    CharacterPack *m_pack = nullptr;
    CharacterModel *m_model = nullptr;
    QVector<BoneTransform> m_boneTransforms;
    Animation *m_animation = nullptr;
    // Out of range until an animation has been chosen for the current model.
    CharacterAnimation m_currentAnim = NO_ANIMATION;
    bool m_animLoops = false;
    CharacterAnimation m_animOverride = 0;
    int m_appearance = Standing;
    double m_animStart = 0.0;
    double m_animTime = 0.0;
    MaterialMap *m_materialMap = nullptr;
    float m_capsuleHeight = 6.0f;
    float m_capsuleRadius = 1.0f;
};

#endif
