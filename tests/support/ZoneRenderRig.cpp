/*
 * Steps a game by hand and draws it into an offscreen framebuffer, one frame at a time.
 * createContext() has to succeed before loadGame(), and a zone has to be entered through game()
 * before frames are asked for. drawFrames() and drawStillFrame() share drawFrame(), which keeps a
 * frame that could not begin apart from one drawn before its uploads were done, and readFrame()
 * turns the framebuffer into an image.
 */
#include "tests/support/ZoneRenderRig.h"

#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/model/CharacterModel.h"
#include "game/objects/ZoneObjects.h"
#include "game/pack/GamePacks.h"
#include "game/sky/ZoneSky.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneTerrain.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/WaitUntil.h"

#include <GL/glew.h>

#include <QDir>

namespace {

// The models of the characters in view have reached the GPU; they upload in steps paced by
// the driver's fences, so on a busy machine a frame may come before them.
bool charactersUploaded(const ZoneActors *actors)
{
    for (const CharacterActor *actor : actors->visibleActors()) {
        // Not drawn in first person, so it may never upload; waiting for it would use up the whole
        // timeout.
        if (actor == actors->player() && actors->isFirstPerson())
            continue;
        const CharacterModel *model = actor->model();
        if (model && model->state() != Uploaded)
            return false;
    }
    return true;
}

} // namespace

ZoneRenderRig::ZoneRenderRig(int width, int height) : m_width(width), m_height(height) {}

ZoneRenderRig::~ZoneRenderRig()
{
    reset();
}

bool ZoneRenderRig::createContext(QString &error)
{
    m_gl = std::make_unique<GLTestContext>();
    if (m_gl->create(m_width, m_height))
        return true;
    error = m_gl->error();
    return false;
}

bool ZoneRenderRig::loadGame(const QString &assetPath, QString &error)
{
    m_game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
    m_game->setAssetPath(assetPath);
    m_context = m_game->renderContext();
    if (!m_context->init()) {
        error = "the render context did not initialise";
        return false;
    }
    m_context->setupViewport(m_width, m_height);
    if (!m_game->loadSky(assetPath)) {
        error = "the sky did not load";
        return false;
    }
    GamePacks *packs = m_game->packs();
    packs->loadBuiltinOjects(assetPath);
    if (!packs->loadCharacters(QDir(assetPath).filePath("global_chr.s3d"), QString(), true)) {
        error = "the global characters did not load";
        return false;
    }
    return true;
}

void ZoneRenderRig::reset()
{
    // A plain pointer obtained from the game, so it must not outlive it.
    m_context = nullptr;
    m_game.reset();
    m_gl.reset();
}

QImage ZoneRenderRig::drawFrames(int readyFrames, qint64 timeoutMs)
{
    int ready = 0;
    bool begun = true;
    // The condition itself draws, so each check is one frame, with events handled in between.
    // Frames that were not ready add nothing to the count but do not reset it either.
    waitUntil(
        [&] {
            m_game->update();
            bool drawn = false;
            begun = drawFrame(drawn);
            ready += drawn ? 1 : 0;
            return !begun || ready >= readyFrames;
        },
        int(timeoutMs));
    return begun ? readFrame() : QImage();
}

QImage ZoneRenderRig::drawStillFrame()
{
    bool drawn = false;
    if (!drawFrame(drawn) || !drawn)
        return QImage();
    return readFrame();
}

bool ZoneRenderRig::drawFrame(bool &drawn)
{
    Zone *zone = m_game->zone();
    RenderProgram *staticProgram = m_context->programByID(RenderContext::BasicShader);
    RenderProgram *actorProgram = m_context->programByID(RenderContext::SkinningUniformShader);
    m_context->matrix(RenderContext::Projection) = zone->camera()->frustum().projection();
    // Joined with & and not &&, so that all three uploads are called in each frame. With && the
    // objects would wait until the terrain had finished.
    const bool uploaded =
        zone->terrain()->upload() & zone->objects()->upload() & m_game->sky()->upload();
    if (!m_context->beginFrame(vec4(0, 0, 0, 1)))
        return false;
    if (uploaded) {
        staticProgram->setLightingMode(RenderProgram::NO_LIGHTING);
        zone->draw(staticProgram, actorProgram);
    }
    m_context->endFrame();
    glFinish();
    // Asked after the draw, because a character's model uploads as it is drawn. A frame can
    // therefore be drawn and still not count as ready.
    drawn = uploaded && charactersUploaded(zone->actors());
    return true;
}

QImage ZoneRenderRig::readFrame() const
{
    // What the window shows: the framebuffer's alpha is not composited.
    QImage image(m_width, m_height, QImage::Format_RGBX8888);
    // Four bytes a pixel leave no padding between rows, so GL's layout matches the image's. GL
    // starts at the bottom row, which is why the result is flipped.
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    return image.mirrored();
}
