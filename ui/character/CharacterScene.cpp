#include "ui/character/CharacterScene.h"

#include "core/animation/Skeleton.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/material/SlotID.h"
#include "game/model/CharacterModel.h"
#include "game/pack/CharacterPack.h"
#include "game/pack/GamePacks.h"
#include "game/pack/GameUpdate.h"
#include "game/zone/Zone.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

const unsigned EQUIPMENT_SLOTS = 9;
const unsigned SKIN_COLOR = 0xFF000000u;
const float KEY_ROTATION_STEP = 5.0f;
const float PAN_PIXELS_PER_UNIT = 100.0f;
const float ROTATION_PER_PIXEL = 2.0f;
const float WHEEL_SCALE_STEP = 1.01f;

} // namespace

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
    CharacterPack *pack = m_game->packs()->loadCharacters(path, QString(), true);
    if (pack)
        updateActorList();
    return pack;
}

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
    std::stable_sort(m_actors.begin(), m_actors.end(), [](const ActorInfo &a, const ActorInfo &b) {
        return a.displayName < b.displayName;
    });
    // Sorting may move the model on show to another index; the selection follows it.
    if (m_selectedActor >= 0) {
        m_selectedActor = -1;
        for (int i = 0; i < m_actors.size() && m_actor->model(); i++) {
            if (m_actors[i].model == m_actor->model())
                m_selectedActor = i;
        }
    }
    emit actorListUpdated();
}

void CharacterScene::clear()
{
    m_game->clear();
    m_actor->setModel(nullptr);
    m_actor->setPack(nullptr);
    updateActorList();
    m_selectedActor = -1;
}

void CharacterScene::setSelectedActor(int i)
{
    const ActorInfo info = (i >= 0 && i < m_actors.size()) ? m_actors[i] : ActorInfo();
    m_actor->setPack(info.pack);
    m_actor->setModel(info.model);
    setEquipment(0);
    setSelectedAnimName("POS");
    m_selectedActor = i;
}

void CharacterScene::setSelectedSkinID(int id)
{
    setEquipment(unsigned(id));
}

void CharacterScene::setEquipment(unsigned material)
{
    for (unsigned slot = 0; slot < EQUIPMENT_SLOTS; slot++)
        m_actor->setEquip(SlotID(slot), material, SKIN_COLOR);
}

void CharacterScene::setSelectedAnimName(QString name)
{
    m_selectedAnimName = name;
    if (m_actor->model())
        m_actor->setAnimation(m_actor->findAnimation(name));
}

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
    ctx->translate(m_offset);
    ctx->rotateX(m_rotation.x);
    ctx->rotateY(m_rotation.y);
    ctx->rotateZ(m_rotation.z);
    ctx->scale(m_scale, m_scale, m_scale);

    RenderProgram *prog = program(Skinned);
    ctx->setCurrentProgram(prog);
    prog->setAmbientLight(vec4(1.0f, 1.0f, 1.0f, 1.0f));
    if (m_actor->model()) {
        m_actor->setAnimTime(m_game->currentTime());
        m_actor->draw(ctx, prog);
    }
    ctx->endFrame();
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

void CharacterScene::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::MiddleButton) {
        m_panning = true;
        m_panPressX = e->x();
        m_panPressY = e->y();
        m_panStartOffset = m_offset;
    } else if (e->button() == Qt::LeftButton && !(e->buttons() & Qt::MiddleButton)) {
        m_rotating = true;
        m_rotatePressX = e->x();
        m_rotatePressY = e->y();
        m_rotateStartRotation = m_rotation;
    } else {
        e->ignore();
        return;
    }
    e->accept();
}

void CharacterScene::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_panning && !m_rotating) {
        e->ignore();
        return;
    }
    if (m_panning) {
        m_offset.x = m_panStartOffset.x - float(m_panPressX - e->x()) / PAN_PIXELS_PER_UNIT;
        m_offset.z = m_panStartOffset.z + float(m_panPressY - e->y()) / PAN_PIXELS_PER_UNIT;
    }
    if (m_rotating) {
        m_rotation.x =
            m_rotateStartRotation.x + float(m_rotatePressY - e->y()) * ROTATION_PER_PIXEL;
        m_rotation.z =
            m_rotateStartRotation.z + float(m_rotatePressX - e->x()) * ROTATION_PER_PIXEL;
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
    const int steps = e->angleDelta().y() / 8;
    if (steps >= 0)
        m_scale *= std::pow(WHEEL_SCALE_STEP, float(steps));
    else
        m_scale /= std::pow(WHEEL_SCALE_STEP, float(-steps));
    e->accept();
}
