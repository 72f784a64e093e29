/*
 * Shows one character model at a time by giving the zone's player actor a model out of the game's
 * loaded packs. Loading or clearing packs rebuilds a sorted list; selecting an entry hands its
 * pack and model to the actor, resets equipment and animation, and works out the centre, scale and
 * offset that fit the model in the view. Key, mouse and wheel events change the same rotation,
 * offset and scale, which draw() turns into the model-view matrix. The list and the actor hold
 * bare pointers into the packs, so both must be renewed whenever packs are unloaded.
 */
#include "ui/character/CharacterScene.h"

#include "core/animation/Animation.h"
#include "core/animation/BoneTransform.h"
#include "core/animation/Skeleton.h"
#include "core/stream/LoadBudget.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/material/SlotID.h"
#include "game/model/CharacterModel.h"
#include "game/model/WLDModelSkin.h"
#include "game/pack/CharacterPack.h"
#include "game/pack/GamePacks.h"
#include "game/pack/GameUpdate.h"
#include "game/zone/Zone.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

const unsigned EQUIPMENT_SLOTS = 9;
const unsigned SKIN_COLOR = 0xFF000000u;
const float KEY_ROTATION_STEP = 5.0f;
// A drag of 50 pixels thus moves the model by 0.5 units.
const float PAN_PIXELS_PER_UNIT = 100.0f;
// In degrees: a drag of 90 pixels makes a half turn.
const float ROTATION_PER_PIXEL = 2.0f;
const float WHEEL_SCALE_STEP = 1.01f;
const float FRAME_MARGIN = 1.1f;

} // namespace

// The actor is borrowed from the game's zone; only the camera is owned. The last update starts at
// the current time, so the first step does not span the whole clock.
CharacterScene::CharacterScene(Game *game)
    : Scene(game->renderContext()), m_camera(new Camera(game)),
      m_actor(game->zone()->actors()->player()), m_game(game), m_lastUpdate(game->currentTime())
{}

CharacterScene::~CharacterScene()
{
    delete m_camera;
}

CharacterPack *CharacterScene::loadCharacters(QString path)
{
    // Each archive opened is a load of its own.
    LoadBudget::instance().reset();
    CharacterPack *pack = m_game->packs()->loadCharacters(path, QString(), true);
    if (pack)
        updateActorList();
    return pack;
}

// Rebuilds the list from nothing, as the packs may have changed in any way since the last call.
// Indexes held from before are void afterwards, except the scene's own selection, which is found
// again by its model pointer.
void CharacterScene::updateActorList()
{
    m_actors.clear();
    for (CharacterPack *pack : m_game->packs()->characterPacks()) {
        const QMap<QString, CharacterModel *> models = pack->models();
        for (auto it = models.constBegin(); it != models.constEnd(); ++it) {
            ActorInfo info;
            info.name = it.key();
            info.model = it.value();
            info.pack = pack;
            info.fill();
            m_actors.append(info);
        }
    }
    // The same model may come from several archives; each entry then names its own.
    if (m_game->packs()->characterPacks().size() > 1) {
        // Added before the sort, so that equal names order by archive. An archive "a.s3d" gives
        // the suffix " [a]".
        for (ActorInfo &info : m_actors)
            info.displayName +=
                QString(" [%1]").arg(QFileInfo(info.pack->name()).completeBaseName());
    }
    std::stable_sort(m_actors.begin(), m_actors.end(), [](const ActorInfo &a, const ActorInfo &b) {
        return a.displayName < b.displayName;
    });
    // Sorting may move the model on show to another index; the selection follows it.
    if (m_selectedActor >= 0) {
        // The selection stays -1 when the actor's model is in no pack. Testing the actor's model
        // keeps a null one from matching an entry without a model.
        m_selectedActor = -1;
        for (int i = 0; i < m_actors.size() && m_actor->model(); i++) {
            if (m_actors[i].model == m_actor->model())
                m_selectedActor = i;
        }
    }
    // Comes last because directly connected slots read the list and the selection at once, and may
    // select an actor themselves.
    emit actorListUpdated();
}

void CharacterScene::clear()
{
    m_game->clear();
    // The actor is emptied before the list is rebuilt, since slots on actorListUpdated() read its
    // model.
    m_actor->setModel(nullptr);
    m_actor->setPack(nullptr);
    updateActorList();
    m_selectedActor = -1;
}

// An index outside the list stands for no model: the default entry gives the actor a null pack and
// model. The model must be set before the animation is looked up and the view framed, as both ask
// the actor for it.
void CharacterScene::setSelectedActor(int i)
{
    const ActorInfo info = (i >= 0 && i < m_actors.size()) ? m_actors[i] : ActorInfo();
    m_actor->setPack(info.pack);
    m_actor->setModel(info.model);
    // Puts material 0 in all slots, so a skin chosen for the previous model does not carry over.
    setEquipment(0);
    // The animation chosen stays when the new model has one of that name.
    setSelectedAnimName(m_actor->findAnimation(m_selectedAnimName) ? m_selectedAnimName
                                                                   : QString("POS"));
    m_selectedActor = i;
    // Replaces the user's pan and zoom where the model has bounds to frame; the rotation is kept.
    frameModel();
}

// Falls back to the skin's unposed box when there is no skeleton, no rest pose or no bones, or
// when the pose gives no transforms.
AABox CharacterScene::poseBounds(const CharacterModel *model, const WLDModelSkin *skin)
{
    const AABox &local = skin->boundsAA();
    Skeleton *skeleton = model->skeleton();
    Animation *pose = skeleton ? skeleton->pose() : nullptr;
    QVector<BoneTransform> bones(skeleton ? skeleton->nodeCount() : 0);
    if (!pose || bones.isEmpty() || !pose->transformationsAtFrame(bones, 0.0))
        return local;
    // Vertices sit in the frames of their bones: none lies farther from its bone's origin
    // than the farthest corner of the unposed bounds, so the posed bones widened by that
    // distance hold the whole posed model.
    const vec3 corner(std::max(std::fabs(local.low.x), std::fabs(local.high.x)),
                      std::max(std::fabs(local.low.y), std::fabs(local.high.y)),
                      std::max(std::fabs(local.low.z), std::fabs(local.high.z)));
    // For a box from (-1, -2, 0) to (3, 1, 2) the corner is (3, 2, 2) and the reach the root of
    // 17, about 4.12.
    const float reach = std::sqrt(corner.lengthSquared());
    // Starts at the first bone, not at the origin, which would otherwise be forced into the box.
    // The check above guarantees that there is one.
    AABox posed(bones[0].location, bones[0].location);
    for (const BoneTransform &bone : qAsConst(bones)) {
        posed.low =
            vec3(std::min(posed.low.x, bone.location.x), std::min(posed.low.y, bone.location.y),
                 std::min(posed.low.z, bone.location.z));
        posed.high =
            vec3(std::max(posed.high.x, bone.location.x), std::max(posed.high.y, bone.location.y),
                 std::max(posed.high.z, bone.location.z));
    }
    const vec3 margin(reach, reach, reach);
    return AABox(posed.low - margin, posed.high + margin);
}

// Without a usable skin only the centre is reset; scale and offset keep their last values.
void CharacterScene::frameModel()
{
    m_center = vec3(0.0f, 0.0f, 0.0f);
    const CharacterModel *model = m_actor->model();
    const WLDModelSkin *skin = model ? model->skin(m_actor->skinID()) : nullptr;
    if (!skin || skin->parts().isEmpty())
        return;
    const AABox bounds = poseBounds(model, skin);
    const vec3 extent = bounds.high - bounds.low;
    const float radius = 0.5f * std::max({extent.x, extent.y, extent.z});
    // Written as a negation so that a NaN radius is turned away as well as zero, by which the
    // scale would divide.
    if (!(radius > 0.0f))
        return;
    m_center = bounds.center();
    // The model, scaled to a half size of 1, fills the height of the view with a margin; its
    // near half sits in front of the centre.
    const float halfFov = 0.5f * m_camera->frustum().fieldOfView() * float(M_PI) / 180.0f;
    m_scale = 1.0f / radius;
    // With a field of view of 45 degrees, 1.1 / tan(22.5°) is about 2.66, so the model's centre is
    // placed at z = -3.66.
    m_offset = vec3(0.0f, 0.0f, -(FRAME_MARGIN / std::tan(halfFov) + 1.0f));
}

// Chooses a skin by putting its number as material in all equipment slots. The view is not framed
// again; a caller who wants that calls frameModel() afterwards.
void CharacterScene::setSelectedSkinID(int id)
{
    setEquipment(unsigned(id));
}

void CharacterScene::setEquipment(unsigned material)
{
    for (unsigned slot = 0; slot < EQUIPMENT_SLOTS; slot++)
        m_actor->setEquip(SlotID(slot), material, SKIN_COLOR);
}

// The name is remembered even without a model, so that setSelectedActor() can look for it in the
// next one.
void CharacterScene::setSelectedAnimName(QString name)
{
    m_selectedAnimName = name;
    if (m_actor->model())
        m_actor->setAnimation(m_actor->findAnimation(name));
}

// Software skinning takes the default case and so shares the basic shader with unskinned drawing.
RenderProgram *CharacterScene::program(RenderMode mode) const
{
    RenderContext::Shader shader = RenderContext::BasicShader;
    if (mode == Skinned) {
        switch (m_skinningMode) {
        case HardwareSkinningUniform:
            shader = RenderContext::SkinningUniformShader;
            break;
        case HardwareSkinningTexture:
            shader = RenderContext::SkinningTextureShader;
            break;
        default:
            break;
        }
    }
    return m_renderContext->programByID(shader);
}

void CharacterScene::update()
{
    GameUpdate frame;
    frame.currentTime = m_game->currentTime();
    frame.sinceLastUpdate = frame.currentTime - m_lastUpdate;
    m_game->packs()->update(frame);
    m_actor->preMoveUpdate();
    m_actor->updateModelMatrix();
    m_actor->updateAnimationState();
    // Stores the time read at the start of the update, so the time spent updating counts towards
    // the next step and none is lost.
    m_lastUpdate = frame.currentTime;
}

void CharacterScene::draw()
{
    RenderContext *ctx = m_renderContext;
    // Every frame begun is ended, also one that cannot be drawn.
    if (!ctx->beginFrame(vec4(0.6f, 0.6f, 0.9f, 1.0f))) {
        ctx->endFrame();
        return;
    }
    m_camera->frustum().setAspect(ctx->aspectRatio());
    ctx->matrix(RenderContext::Projection) = m_camera->frustum().projection();
    ctx->setMatrixMode(RenderContext::ModelView);
    // Vertices meet these steps in reverse order: they are centred, scaled, rotated and then
    // moved. Centring first makes the model turn and scale about its middle.
    ctx->translate(m_offset);
    ctx->rotateX(m_rotation.x);
    ctx->rotateY(m_rotation.y);
    ctx->rotateZ(m_rotation.z);
    ctx->scale(m_scale, m_scale, m_scale);
    ctx->translate(-m_center);

    RenderProgram *prog = program(Skinned);
    ctx->setCurrentProgram(prog);
    prog->setAmbientLight(vec4(1.0f, 1.0f, 1.0f, 1.0f));
    if (m_actor->model()) {
        m_actor->setAnimTime(m_game->currentTime());
        m_actor->draw(ctx, prog);
    }
    ctx->endFrame();
    // The requests set by the function keys hold for one drawn frame. A frame that could not begin
    // returns earlier and leaves them set for the next.
    m_game->setFlag(DumpVisibleCharacters | FrameRequest2 | FrameRequest3, false);
}

void CharacterScene::keyReleaseEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_8:
        m_rotation.x -= KEY_ROTATION_STEP;
        break;
    case Qt::Key_2:
        m_rotation.x += KEY_ROTATION_STEP;
        break;
    case Qt::Key_4:
        m_rotation.z += KEY_ROTATION_STEP;
        break;
    case Qt::Key_6:
        m_rotation.z -= KEY_ROTATION_STEP;
        break;
    case Qt::Key_Q:
        m_rotation.y += KEY_ROTATION_STEP;
        break;
    case Qt::Key_D:
        m_rotation.y -= KEY_ROTATION_STEP;
        break;
    case Qt::Key_F10:
        m_game->setFlag(DumpVisibleCharacters, true);
        break;
    case Qt::Key_F11:
        m_game->setFlag(FrameRequest2, true);
        break;
    case Qt::Key_F12:
        m_game->setFlag(FrameRequest3, true);
        break;
    default:
        e->ignore();
        return;
    }
    e->accept();
}

// Keeps the press point and the value at that moment for the move handler to work from. A left
// press is ignored while the middle button is down, but a middle press during a rotation starts a
// pan beside it.
void CharacterScene::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::MiddleButton) {
        m_panning = true;
        m_panPressX = e->pos().x();
        m_panPressY = e->pos().y();
        m_panStartOffset = m_offset;
    } else if (e->button() == Qt::LeftButton && !(e->buttons() & Qt::MiddleButton)) {
        m_rotating = true;
        m_rotatePressX = e->pos().x();
        m_rotatePressY = e->pos().y();
        m_rotateStartRotation = m_rotation;
    } else {
        e->ignore();
        return;
    }
    e->accept();
}

// Computes from the start of the drag instead of adding up moves, so rounding does not build up
// and returning to the press point restores the old value.
void CharacterScene::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_panning && !m_rotating) {
        e->ignore();
        return;
    }
    if (m_panning) {
        m_offset.x = m_panStartOffset.x - float(m_panPressX - e->pos().x()) / PAN_PIXELS_PER_UNIT;
        // Vertical dragging changes depth, not height: 50 pixels down takes z from -5 to -5.5,
        // farther away.
        m_offset.z = m_panStartOffset.z + float(m_panPressY - e->pos().y()) / PAN_PIXELS_PER_UNIT;
    }
    if (m_rotating) {
        m_rotation.x =
            m_rotateStartRotation.x + float(m_rotatePressY - e->pos().y()) * ROTATION_PER_PIXEL;
        m_rotation.z =
            m_rotateStartRotation.z + float(m_rotatePressX - e->pos().x()) * ROTATION_PER_PIXEL;
    }
    e->accept();
}

void CharacterScene::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::MiddleButton) {
        m_panning = false;
    } else if (e->button() == Qt::LeftButton) {
        m_rotating = false;
    } else {
        e->ignore();
        return;
    }
    e->accept();
}

void CharacterScene::wheelEvent(QWheelEvent *e)
{
    // Qt counts the wheel in eighths of a degree, so a usual notch of 120 makes 15 steps and
    // scales by 1.01^15, about 1.16. Turns below one degree are cut to 0 steps and leave the scale
    // alone.
    const int steps = e->angleDelta().y() / 8;
    if (steps >= 0)
        m_scale *= std::pow(WHEEL_SCALE_STEP, float(steps));
    else
        m_scale /= std::pow(WHEEL_SCALE_STEP, float(-steps));
    e->accept();
}
