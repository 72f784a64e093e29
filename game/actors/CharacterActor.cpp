/*
 * Moves, poses and draws one spawn. Setters and server messages write into m_info.state; a frame
 * then finds the model and capsule, runs fixed steps that change this state, and blends the last
 * two states into m_location and m_heading, from which region and matrix follow. The bone pose
 * comes last, in updateAnimationState, and needs the matrix and animation of the same frame.
 * Movement works on m_info.state while drawing uses the blended values, so a change to one side
 * has to consider the other. For the player, the steps also collect news for the server until
 * takePlayerUpdate empties it.
 */
#include "game/actors/CharacterActor.h"

#include "core/animation/Animation.h"
#include "core/animation/Skeleton.h"
#include "core/catalogue/RaceInfo.h"
#include "core/math/Sphere.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "game/camera/Camera.h"
#include "game/collision/CollisionResponse.h"
#include "game/collision/CollisionWorld.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/material/WLDMaterialSlot.h"
#include "game/model/CharacterModel.h"
#include "game/model/WLDMesh.h"
#include "game/model/WLDModelSkin.h"
#include "game/objects/ObjectActor.h"
#include "game/objects/ZoneObjects.h"
#include "game/pack/CharacterPack.h"
#include "game/pack/GamePacks.h"
#include "game/zone/RegionActor.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneHost.h"
#include "game/zone/ZoneTerrain.h"
#include "render/MaterialMap.h"
#include "render/RenderContext.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// How long the upward push of a jump lasts; m_jumpTime counts down from it.
const float JUMP_PUSH_SECONDS = 0.2f;
// A multiple of gravity, turned round. With gravity on, the net push is 2.5 - 1 = 1.5 times
// gravity upwards.
const float JUMP_PUSH = 2.5f;
// Both the size of the array in handleCollisions and the limit given to findRegions; the two must
// stay equal.
const unsigned MAX_COLLISION_REGIONS = 128;
// At most ten updates a second; one at least every second.
const double MIN_SEND_INTERVAL = 0.1;
const double MAX_SEND_INTERVAL = 1.0;
// Compared with a squared length, so the limit is a drift of 2 units.
const float MAX_PREDICTION_ERROR_SQUARED = 4.0f;
const float MAX_HEADING_CHANGE = 30.0f;

} // namespace

// setAnimation runs through the points from 0 to ATTACH_POINTS - 1 and passes each name to
// findTrack, so a new point needs a case here as well as an enumerator.
const char *CharacterActor::trackName(int point)
{
    switch (point) {
    case HeadPoint:
        return "HEAD_POINT";
    case GuildPoint:
        return "GUILD_POINT";
    case LeftPoint:
        return "L_POINT";
    case RightPoint:
        return "R_POINT";
    case ShieldPoint:
        return "SHIELD_POINT";
    default:
        return nullptr;
    }
}

CharacterActor::CharacterActor(Zone *zone, bool isPlayer) : Actor(Kind, zone), m_isPlayer(isPlayer)
{
    m_modelMatrix.setIdentity();
    for (int i = 0; i < ATTACH_POINTS; i++) {
        m_attachMatrices[i].setIdentity();
        // The class gives this array no initial values. -1 means no track, which tagPos and
        // updateAnimationState test before they index the bones.
        m_attachTracks[i] = -1;
    }
}

CharacterActor::~CharacterActor()
{
    // The region lists this character and must drop it before the memory goes. Material map and
    // held items are owned here; model, pack and animation are borrowed.
    setCurrentRegion(nullptr);
    delete m_materialMap;
    releaseEquip();
}

ZoneHost *CharacterActor::host() const
{
    return zone() ? zone()->host() : nullptr;
}

bool CharacterActor::isCorpse() const
{
    // The two types handleAppearance assigns on death.
    return m_info.spawnType == 2 || m_info.spawnType == 3;
}

void CharacterActor::updateHP(unsigned current, unsigned max)
{
    m_currentHP = int(current);
    m_maxHP = int(max);
}

void CharacterActor::setCurrentRegion(RegionActor *region)
{
    // postMoveUpdate calls this every frame in a zone, so an unchanged region must not cost a
    // removal and an insertion.
    if (region == m_currentRegion)
        return;
    if (m_currentRegion)
        m_currentRegion->removeCharacter(this);
    m_currentRegion = region;
    if (m_currentRegion)
        m_currentRegion->addCharacter(this);
}

// Both copies are written because interpolateState computes m_heading from the states and would
// otherwise undo the change in the next frame.
void CharacterActor::setHeading(float heading)
{
    m_heading = heading;
    m_info.state.heading = heading;
}

void CharacterActor::setWalking(bool walking)
{
    m_walking = walking;
    updateMovementAnimation();
}

void CharacterActor::setMovementStraight(int straight)
{
    m_movementStraight = straight;
    updateMovementAnimation();
}

void CharacterActor::setMovementSideways(int sideways)
{
    m_movementSideways = sideways;
    updateMovementAnimation();
}

// Stores the speed as a whole number, 14.8 as 14, which nextAnimation sorts into bands. The sign
// of m_movementStraight is dropped, so walking backwards gives the same number. The movement
// setters call this because the steps do not recompute it.
void CharacterActor::updateMovementAnimation()
{
    // Sideways movement alone shows no movement animation.
    m_info.state.animation =
        m_movementStraight != 0 ? short(std::trunc(speed() * speedFactor())) : short(0);
}

// Only notes the wish; the player's next updatePosition starts the push. A second jump in mid-air
// is refused unless the host has FlyMode on.
void CharacterActor::jump()
{
    const ZoneHost *g = host();
    if (!m_jumping || (g && g->hasFlag(FlyMode)))
        m_jumpRequested = true;
}

void CharacterActor::setModel(CharacterModel *model)
{
    if (model == m_model)
        return;
    // The animation belongs to the old model's skeleton.
    setAnimation(nullptr);
    // Forces updateAnimation to look the animation up in the new model even if it chooses the same
    // number again.
    m_currentAnim = NO_ANIMATION;
    if (!model) {
        m_model = nullptr;
        return;
    }
    if (!m_materialMap)
        m_materialMap = new MaterialMap();
    // One entry for each slot of the main mesh's palette, none without a palette;
    // updateSkinTextures fills them in. A null model leaves the map allocated for the next one.
    m_materialMap->clear();
    WLDMaterialPalette *palette = model->mainMesh() ? model->mainMesh()->palette() : nullptr;
    m_materialMap->resize(palette ? unsigned(palette->materialSlots().size()) : 0u);
    m_model = model;
}

// Starts from an identity pose with one transform per track; null empties the pose. The attachment
// tracks are indices into this animation's tracks, so they are looked up again with each change.
void CharacterActor::setAnimation(Animation *animation)
{
    m_animation = animation;
    m_boneTransforms.fill(BoneTransform::identity(), animation ? animation->tracks().size() : 0);
    for (int i = 0; i < ATTACH_POINTS; i++)
        m_attachTracks[i] = animation ? animation->findTrack(trackName(i)) : -1;
}

Animation *CharacterActor::findAnimation(const QString &name) const
{
    if (!m_model || !m_model->skeleton())
        return nullptr;
    return m_model->skeleton()->animations().value(name);
}

// Digits go wherever they stand, not just at the end: orc2_pawn01 becomes "orc pawn".
QString CharacterActor::displayName(const QString &spawnName)
{
    static const QRegularExpression digits("\\d+");
    QString name = spawnName;
    name.replace('_', ' ');
    name.remove(digits);
    return name;
}

void CharacterActor::setInfo(const SpawnInfo &info)
{
    m_info = info;
    m_name = displayName(info.name);
    // m_info already holds these values; the loop is there to create the held items.
    for (int slot = 0; slot < SpawnInfo::EQUIPMENT_SLOTS; slot++)
        setEquip(SlotID(slot), info.equipment[slot], info.equipmentColors[slot]);
}

// The two hands carry objects of their own. -1 marks a slot that shows only through the materials
// of the skin.
int CharacterActor::attachPointOfSlot(SlotID slot)
{
    if (slot == Primary)
        return RightPoint;
    if (slot == Secondary)
        return LeftPoint;
    return -1;
}

void CharacterActor::setEquip(SlotID slot, unsigned material, unsigned color)
{
    // The cast turns a negative slot into a huge number, so one comparison guards both ends of the
    // range.
    if (unsigned(slot) >= unsigned(SpawnInfo::EQUIPMENT_SLOTS))
        return;
    const int point = attachPointOfSlot(slot);
    if (point >= 0) {
        // The old item is deleted first, so material 0, or a zone without objects, leaves the hand
        // empty.
        delete m_equipActors[point];
        m_equipActors[point] = nullptr;
        if (material != 0 && zone() && zone()->objects())
            m_equipActors[point] = zone()->objects()->createEquip(material);
    }
    m_info.equipment[slot] = material;
    m_info.equipmentColors[slot] = color;
}

void CharacterActor::releaseEquip()
{
    for (ObjectActor *&item : m_equipActors) {
        delete item;
        item = nullptr;
    }
}

void CharacterActor::setState(const SpawnState &state)
{
    m_info.state = state;
    // The factor depends on the spawn type, so setInfo has to come first. recordClientUpdate
    // divides by the same factor on the way out.
    m_info.state.velocity = state.velocity * speedFactor();
}

void CharacterActor::move(const vec3 &position, float heading)
{
    m_info.state.position = position;
    m_info.state.heading = heading;
    // With both states equal, interpolateState gives this place whatever the alpha.
    m_previousState.position = position;
    m_previousState.heading = heading;
}

float CharacterActor::speedFactor() const
{
    return m_info.spawnType == 0 ? 2.0f * ZoneHost::NET_VELOCITY_RATIO
                                 : ZoneHost::NET_VELOCITY_RATIO;
}

// Three appearances hold the character still, and 111 forces the walking speed whatever m_walking
// says. The result does not include speedFactor yet.
float CharacterActor::speed() const
{
    const float m = m_isPlayer ? ZoneHost::PLAYER_VELOCITY_MOD : 1.0f;
    switch (m_appearance) {
    case Appearance105:
    case Appearance110:
    case Appearance115:
        return 0.0f;
    case Appearance111:
        return m * m_info.walkSpeed;
    default:
        return m * (m_walking ? m_info.walkSpeed : m_info.runSpeed);
    }
}

void CharacterActor::handleAppearance(SpawnEventType event, unsigned arg)
{
    if (event == AppearanceEvent) {
        switch (arg) {
        case Standing:
        case Appearance105:
        case Appearance110:
        case Appearance111:
        case Appearance115:
            m_appearance = int(arg);
            break;
        // An unknown value leaves the old appearance, so m_appearance holds only values that speed
        // and nextAnimation have an answer for.
        default:
            qDebug("Unhandled spawn animation 0x%x", arg);
            break;
        }
    } else if (event == DeathEvent) {
        // Without this a non-player would drift on after death, as updatePosition keeps applying
        // the last velocity.
        m_info.state.velocity = vec3();
        m_info.state.headingDelta = 0.0f;
        // 1 becomes 3 and 0 becomes 2, which keeps the two kinds apart: updateSkinTextures still
        // dresses type 2 in the full outfit.
        m_info.spawnType = m_info.spawnType == 1 ? 3 : 2;
    } else {
        qDebug("Spawn event: %d, arg: %d for spawn: %d", int(event), int(arg), int(m_info.spawnID));
    }
}

// The value alone picks the animation. The override stays until updateAnimation has played it to
// its end.
void CharacterActor::handleAnimation(unsigned char animation, unsigned char value)
{
    if (value == 3)
        m_animOverride = 19;
    else if (value == 8)
        m_animOverride = 21;
    else
        qDebug("Spawn animation: %d, val: %d for spawn: %d", int(animation), int(value),
               int(m_info.spawnID));
}

vec3 CharacterActor::tagPos() const
{
    const vec3 above(0.0f, 0.0f, 1.0f);
    // This position dates from the last updateAnimationState, so ask for the tag after that call.
    if (m_attachTracks[HeadPoint] >= 0 && m_attachTracks[HeadPoint] < m_boneTransforms.size())
        return m_attachPositions[HeadPoint] + above;
    // Without a head point: above the highest vertex of the posed model, or of its location.
    float top = m_location.z;
    WLDModelSkin *skin = m_model ? m_model->skin(skinID()) : nullptr;
    if (skin) {
        for (const WLDMesh *part : skin->parts()) {
            const MeshDefFragment *def = part ? part->def() : nullptr;
            if (def)
                top = std::max(top, posedTop(*def));
        }
    }
    return vec3(m_location.x, m_location.y, top) + above;
}

// Each piece is a run of consecutive vertices tied to one bone, and the vertex counter carries on
// between pieces: counts of 4 and 3 cover vertices 0 to 3 and 4 to 6. The result never lies below
// m_location.z, where the search starts.
float CharacterActor::posedTop(const MeshDefFragment &def) const
{
    float top = m_location.z;
    int vertex = 0;
    auto up = [&](int bone, int count) {
        const bool posed = bone >= 0 && bone < m_boneTransforms.size();
        // The second test stops pieces that claim more vertices than the mesh has.
        for (int k = 0; k < count && vertex < def.vertexCount(); k++, vertex++) {
            vec3 p = def.vertex(vertex) + def.center;
            if (posed)
                p = m_boneTransforms[bone].map(p);
            top = std::max(top, m_modelMatrix.map(p).z);
        }
    };
    for (const MeshDefFragment::Group &piece : def.vertexPieces)
        up(piece.index, piece.count);
    // Vertices no piece claims are drawn unposed.
    up(-1, def.vertexCount() - vertex);
    return top;
}

void CharacterActor::enteredZone()
{
    // Lets preMoveUpdate look for a model and build the collision shape.
    m_inZone = true;
    ZoneTerrain *terrain = zone() ? zone()->terrain() : nullptr;
    setCurrentRegion(terrain ? terrain->findRegionActor(m_location) : nullptr);
}

// Lets go of what belongs to the zone: shape, region, model and held items. The model is only
// forgotten, not freed, because the pack keeps it.
void CharacterActor::leftZone()
{
    clearShape();
    setCurrentRegion(nullptr);
    m_model = nullptr;
    m_pack = nullptr;
    setAnimation(nullptr);
    m_currentAnim = NO_ANIMATION;
    releaseEquip();
    m_inZone = false;
    m_info.spawnID = 0;
    // Makes a state due as soon as the clock is past MAX_SEND_INTERVAL, without waiting for a
    // deviation.
    m_lastSentTime = 0.0;
    // Zone points touched in the old zone must not be reported from the next one.
    m_playerUpdate = PlayerUpdate();
}

void CharacterActor::preMoveUpdate()
{
    ZoneHost *g = host();
    // Tried again every frame until a model turns up, so a pack that is loaded late still counts.
    // HUM stands in for a race that is not found.
    if (!m_model && m_inZone && g) {
        QString actorName = "HUM";
        RaceInfo race;
        if (race.findByID(m_info.race))
            actorName = QString::fromLatin1(m_info.gender == 1 ? race.femaleModel : race.maleModel);
        m_pack = g->packs()->findCharacterPack(actorName);
        if (m_pack)
            setModel(m_pack->models().value(actorName));
    }
    if (!m_model)
        return;
    // Repeated each frame because setEquip and setSkinID merely store the material numbers.
    updateSkinTextures(m_model->mainMesh() ? m_model->mainMesh()->palette() : nullptr,
                       m_info.equipment[Head]);

    Skeleton *skeleton = m_model->skeleton();
    if (!shape() && skeleton && m_inZone && zone()) {
        // Done once, while there is no shape. A bounding radius of 5 gives a height of 2 * 5 *
        // 0.673 = 6.73 and a radius of about 1.12.
        m_capsuleHeight = 2.0f * skeleton->boundingRadius() * 0.673f;
        m_capsuleRadius = m_capsuleHeight / 6.0f;
        CollisionWorld *world = zone()->collisionWorld();
        setShape(world, world->createCapsule(m_capsuleRadius, m_capsuleHeight));
    }
}

void CharacterActor::updateSkinTextures(WLDMaterialPalette *palette, unsigned headSkin)
{
    if (!palette || !m_materialMap)
        return;
    const QVector<WLDMaterialSlot *> &paletteSlots = palette->materialSlots();
    // The smaller count keeps the index valid in both the palette and the map.
    const unsigned count = std::min(unsigned(paletteSlots.size()), m_materialMap->count());
    // Non-players wear at most a head and a body material.
    const bool fullOutfit = m_info.spawnType == 0 || m_info.spawnType == 2;
    for (unsigned i = 0; i < count; i++) {
        unsigned t = unsigned(paletteSlots[int(i)]->slotType());
        if (!fullOutfit)
            t = t == 0 ? 0 : 1;
        // A slot of type 5 takes equipment[5] on a full outfit, but equipment[1] on others. Type 9
        // takes the head skin on a full outfit only, as the other case has already reduced it to
        // 1.
        const unsigned skin = t > 8 ? headSkin : m_info.equipment[t];
        m_materialMap->setMappingAt(i, palette->findMaterialIndex(paletteSlots[int(i)], skin));
    }
}

void CharacterActor::updatePosition(double dt)
{
    // Must come before any change, since interpolateState blends from this copy to the state after
    // the step.
    m_previousState = m_info.state;
    ZoneHost *g = host();
    const bool gravityOn = g && g->hasFlag(m_isPlayer ? PlayerGravity : SpawnGravity);
    SpawnState &state = m_info.state;
    vec3 &fall = state.actorData;

    if (m_isPlayer) {
        if (m_jumpRequested) {
            m_jumpRequested = false;
            m_jumping = true;
            m_jumpTime = JUMP_PUSH_SECONDS;
        }
        // Capped at the time left, so m_jumpTime ends at 0 and the push stops.
        const float step = std::min(float(dt), m_jumpTime);
        if (m_jumping && step > 0.0f && g) {
            fall.z += g->gravity().z * -JUMP_PUSH * float(dt);
            m_jumpTime -= step;
        }
        const float v = speed() * speedFactor();
        const vec3 local(v * float(m_movementStraight), v * float(m_movementSideways), 0.0f);
        Camera *camera = zone() ? zone()->camera() : nullptr;
        // The player's velocity is built anew from input in each step and turned by the camera;
        // other spawns keep the one in their state.
        state.velocity = camera ? camera->movementMatrix().map(local) : local;
    }
    if (gravityOn)
        fall = fall + g->gravity() * float(dt);
    // The fall velocity is a displacement per step, not per second.
    state.position = state.position + fall;
    state.position = state.position + state.velocity * float(dt);
    // With gravity off, this step does not hold the character back at the terrain.
    if (gravityOn)
        handleCollisions();
}

// Tests the capsule at one fixed position against each region nearby, gathers the contacts and
// corrects the position once at the end, so the order of the regions does not move the capsule
// between tests.
void CharacterActor::handleCollisions()
{
    Zone *z = zone();
    if (!z || !shape() || !m_inZone)
        return;
    SpawnState &state = m_info.state;
    const matrix4 capsuleMatrix =
        matrix4::translate(state.position) * matrix4::rotate(90.0f, 0.0f, 1.0f, 0.0f);
    matrix4 identity;
    identity.setIdentity();

    unsigned ids[MAX_COLLISION_REGIONS];
    ZoneTerrain *terrain = z->terrain();
    const unsigned found = terrain->findRegions(Sphere(state.position, m_capsuleHeight * 0.5f), ids,
                                                MAX_COLLISION_REGIONS);
    CollisionWorld *world = z->collisionWorld();
    const ZoneHost *g = host();
    const bool sendsUpdates = g && g->playerUpdates();
    CollisionResponse response;
    for (unsigned i = 0; i < found; i++) {
        RegionActor *region = terrain->regionActor(ids[i]);
        if (!region)
            continue;
        CollisionShape *regionShape = region->loadShape();
        if (!regionShape) {
            qDebug("warning: no collision shape for region %d", int(ids[i]));
            continue;
        }
        z->newCollisionCheck();
        CollisionContact contact;
        if (!world->collide(shape(), capsuleMatrix, regionShape, identity, contact))
            continue;
        // Each zone point is noted once until takePlayerUpdate empties the list, though several
        // steps may touch it.
        if (m_isPlayer && region->regionType() == ZonePointRegion && sendsUpdates &&
            !m_playerUpdate.zonePoints.contains(region->zonePointID()))
            m_playerUpdate.zonePoints.append(region->zonePointID());
        response.add(contact);
    }
    // Landing ends the fall and the jump, after which jump accepts a new request.
    if (response.grounded() || (g && !g->hasFlag(PlayerGravity))) {
        state.actorData.z = 0.0f;
        m_jumping = false;
    }
    state.position = state.position + response.correction();
}

// An alpha of 0 is the state before the last step and 1 the state after it. Positions 10 and 14
// with alpha 0.25 give 7.5 + 3.5 = 11. The states stay untouched, so the blend never feeds back
// into the movement.
void CharacterActor::interpolateState(double alpha)
{
    const float a = float(alpha);
    m_location = m_previousState.position * (1.0f - a) + m_info.state.position * a;
    m_heading = m_previousState.heading * (1.0f - a) + m_info.state.heading * a;
}

// Needs interpolateState first, as region and matrix come from the blended location.
void CharacterActor::postMoveUpdate(const GameUpdate &update)
{
    ZoneTerrain *terrain = zone() ? zone()->terrain() : nullptr;
    if (m_inZone && terrain)
        setCurrentRegion(terrain->findRegionActor(m_location));
    updateModelMatrix();
    updateAnimation(update.currentTime);
    recordClientUpdate(update.currentTime);
}

void CharacterActor::recordClientUpdate(double now)
{
    const ZoneHost *g = host();
    if (!m_isPlayer || !g || !g->playerUpdates())
        return;
    const double dt = now - m_lastSentTime;
    const vec3 predicted = m_lastSentState.position + m_lastSentState.velocity * float(dt);
    const float error = (m_info.state.position - predicted).lengthSquared();
    const bool turned =
        std::fabs(m_info.state.heading - m_lastSentState.heading) > MAX_HEADING_CHANGE;
    // Nothing is due within 0.1 seconds of the last update. Later, one reason is enough: after 0.5
    // seconds a squared error of 2.25 with a turn of 10 degrees stays silent, while a squared
    // error of 9 is sent.
    if (dt <= MIN_SEND_INTERVAL ||
        !(error > MAX_PREDICTION_ERROR_SQUARED || turned || dt > MAX_SEND_INTERVAL))
        return;
    m_lastSentState = m_info.state;
    const float factor = speedFactor();
    const vec3 &velocity = m_info.state.velocity;
    // Undoes the scaling on the copy alone; m_info.state stays in world units.
    m_lastSentState.velocity = vec3(velocity.x / factor, velocity.y / factor, velocity.z / factor);
    m_playerUpdate.stateDue = true;
    m_playerUpdate.spawnID = (unsigned short)m_info.spawnID;
    m_playerUpdate.state = m_lastSentState;
    // Raised after the copy, so this update carries the old tag and the next a new one.
    m_info.state.updateTag++;
    m_lastSentTime = now;
}

CharacterActor::PlayerUpdate CharacterActor::takePlayerUpdate()
{
    PlayerUpdate update = m_playerUpdate;
    m_playerUpdate = PlayerUpdate();
    return update;
}

void CharacterActor::updateModelMatrix()
{
    float s = 1.0f;
    // Only type 1 follows its size: size 6 over a capsule height of 4 gives 1.5, and a final scale
    // of 1.995. The test on the height prevents a division by zero.
    if (m_info.spawnType == 1 && m_capsuleHeight > 0.0f)
        s = m_info.size / m_capsuleHeight;
    m_scale = s * 1.33f;
    m_modelMatrix = matrix4::translate(m_location) * matrix4::rotate(m_heading, 0.0f, 0.0f, 1.0f) *
                    matrix4::scale(m_scale, m_scale, m_scale);
}

// The order of the tests is the priority: a jump hides an override, and an override hides the
// corpse pose.
CharacterActor::AnimationChoice CharacterActor::nextAnimation() const
{
    if (m_jumping)
        return {11, true};
    if (m_animOverride != 0)
        return {m_animOverride, false};
    if (isCorpse())
        return {31, false};
    switch (m_appearance) {
    case Appearance105:
        return {6, false};
    case Appearance110:
        return {3, false};
    case Appearance111:
        return {13, true};
    case Appearance115:
        return {31, false};
    default:
        break;
    }
    int a = m_info.state.animation;
    // A value of 30 becomes 15 and picks animation 8, where another type would get 9.
    if (m_info.spawnType == 1)
        a /= 2;
    if (a == 0)
        return {2, true};
    if (a <= 20)
        return {8, true};
    if (a <= 40)
        return {9, true};
    return {10, true};
}

void CharacterActor::updateAnimation(double now)
{
    if (!m_model)
        return;
    const AnimationChoice choice = nextAnimation();
    // The clock restarts only on a change, so a running animation is not thrown back to its start
    // each frame.
    if (choice.animation != m_currentAnim) {
        setAnimation(m_model->animation(choice.animation));
        m_currentAnim = choice.animation;
        m_animLoops = choice.loops;
        m_animStart = now;
    }
    m_animTime = now - m_animStart;
    if (!m_animation || m_animation->frameCount() == 0)
        return;
    const double last = m_animation->timeAtFrame(int(m_animation->frameCount()) - 1);
    // A finished override clears itself, and the next frame chooses by state again. The last test
    // matters while a jump hides the override: the time then belongs to the jump. Other animations
    // that do not loop hold their last frame.
    if (m_animOverride != 0 && last < m_animTime && m_animOverride == m_currentAnim)
        m_animOverride = 0;
    else if (!m_animLoops)
        m_animTime = std::min(m_animTime, last);
}

// Poses the bones first, then places the attachment points that read them. updateModelMatrix must
// have run for this frame, because its matrix takes the points into world space.
void CharacterActor::updateAnimationState()
{
    if (!m_model || !m_animation)
        return;
    m_animation->transformationsAtFrame(m_boneTransforms, m_animation->frameAtTime(m_animTime));
    for (int i = 0; i < ATTACH_POINTS; i++) {
        const int track = m_attachTracks[i];
        if (track < 0 || track >= m_boneTransforms.size())
            continue;
        const BoneTransform &t = m_boneTransforms[track];
        m_attachMatrices[i] =
            m_modelMatrix * matrix4::translate(t.location) * matrix4::rotate(t.rotation);
        m_attachPositions[i] = m_attachMatrices[i].map(vec3());
        ObjectActor *item = m_equipActors[i];
        if (item) {
            item->setLocation(m_location);
            item->setRotation(vec4::quatFromEuler(vec3(0.0f, 0.0f, m_heading)));
            item->setScale(vec3(m_scale, m_scale, m_scale));
            // The bone's placement is passed apart from the character's, so the item follows the
            // hand within the scaled and turned body.
            item->setInnerTranslation(t.location);
            item->setInnerRotation(t.rotation);
            item->update();
        }
    }
}

void CharacterActor::markEquipVisible()
{
    Zone *z = zone();
    if (!z || !z->objects())
        return;
    const ZoneHost *g = z->host();
    // When the camera is this close the player is not drawn, so the held items must not float
    // alone.
    if (m_isPlayer && z->camera()->cameraDistance() <= g->minDistanceToShowCharacter())
        return;
    for (ObjectActor *item : m_equipActors) {
        if (item)
            z->objects()->visibleObjects().append(item);
    }
}

bool CharacterActor::hasBody() const
{
    // Asks for the state without starting an upload; that is left to draw.
    return m_model && m_model->state() == Uploaded && m_model->skin(skinID());
}

void CharacterActor::draw(RenderContext *ctx, RenderProgram *program)
{
    // Asked on each draw; until the upload succeeds nothing is shown.
    if (!m_model || !m_model->upload(ctx))
        return;
    WLDModelSkin *skin = m_model->skin(skinID());
    if (!skin)
        return;
    ctx->pushMatrix();
    ctx->multiplyMatrix(m_modelMatrix);
    skin->draw(program, m_boneTransforms, m_materialMap);
    ctx->popMatrix();
}
