#include "GLTestContext.h"
#include "IsolatedSettings.h"

#include "core/catalogue/SpawnInfo.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/objects/ZoneObjects.h"
#include "game/pack/GamePacks.h"
#include "game/sky/ZoneSky.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneTerrain.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"
#include "tools/stress-world/StressWorld.h"

#include <GL/glew.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

const int WIDTH = 480;
const int HEIGHT = 270;

// A stress zone of 6,400 regions, whose meshes fill more than one terrain buffer, with a
// little of everything else.
StressWorld::Size twoBufferSize()
{
    StressWorld::Size size;
    size.cellsX = 80;
    size.cellsY = 80;
    size.objects = 400;
    size.models = 20;
    size.lights = 10;
    size.sounds = 2;
    size.groundTextures = 8;
    size.groundMaterials = 12;
    size.objectTextures = 14;
    size.characters = 1;
    size.animations = 2;
    return size;
}

class StressWorldRenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gl = std::make_unique<GLTestContext>();
        if (!gl->create(WIDTH, HEIGHT))
            GTEST_SKIP() << "OpenGL tests skipped: " << gl->error().toStdString();
        StressWorld world(assets.path(), twoBufferSize());
        ASSERT_TRUE(world.write()) << world.error().toStdString();
        game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
        game->setAssetPath(assets.path());
        ctx = game->renderContext();
        ASSERT_TRUE(ctx->init());
        ctx->setupViewport(WIDTH, HEIGHT);
        ASSERT_TRUE(game->loadSky(assets.path()));
        GamePacks *packs = game->packs();
        packs->loadBuiltinOjects(assets.path());
        ASSERT_NE(
            packs->loadCharacters(QDir(assets.path()).filePath("global_chr.s3d"), QString(), true),
            nullptr);
    }

    void TearDown() override
    {
        game.reset();
        gl.reset();
    }

    // Frames as the zone scene draws them until everything is uploaded; the last one.
    QImage drawFrames()
    {
        Zone *zone = game->zone();
        RenderProgram *staticProgram = ctx->programByID(RenderContext::BasicShader);
        RenderProgram *actorProgram = ctx->programByID(RenderContext::SkinningUniformShader);
        QElapsedTimer timer;
        timer.start();
        int readyFrames = 0;
        while (readyFrames < 10 && timer.elapsed() < 30000) {
            game->update();
            ctx->matrix(RenderContext::Projection) = zone->camera()->frustum().projection();
            const bool ready =
                zone->terrain()->upload() & zone->objects()->upload() & game->sky()->upload();
            if (!ctx->beginFrame(vec4(0, 0, 0, 1)))
                return QImage();
            if (ready) {
                staticProgram->setLightingMode(RenderProgram::NO_LIGHTING);
                zone->draw(staticProgram, actorProgram);
                readyFrames++;
            }
            ctx->endFrame();
            glFinish();
            QThread::yieldCurrentThread();
        }
        QImage image(WIDTH, HEIGHT, QImage::Format_RGBX8888);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        return image.mirrored();
    }

    IsolatedSettings settings;
    QTemporaryDir assets;
    std::unique_ptr<GLTestContext> gl;
    std::unique_ptr<Game> game;
    RenderContext *ctx = nullptr;
};

// Standing near the last rows of regions, which lie in the last terrain buffer, the ground
// covers most of the lower half of the frame.
TEST_F(StressWorldRenderTest, RegionsOfEveryBufferDraw)
{
    Zone *zone = game->zone();
    ASSERT_TRUE(zone->load(assets.path(), StressWorld::zoneName()));
    ASSERT_EQ(zone->terrain()->regionCount(), 6400u);
    SpawnInfo info;
    info.name = "Player";
    info.state.position = vec3(0.0f, 880.0f, 60.0f);
    info.race = 1;
    zone->actors()->spawnPlayer(info);
    zone->playerEntry();
    zone->player()->setHeading(270.0f);
    zone->camera()->setLookPitch(-20.0f);
    const QImage frame = drawFrames();
    ASSERT_FALSE(frame.isNull());
    const QByteArray keep = qgetenv("TARVANE_STRESS_WORLD_PNG");
    if (!keep.isEmpty())
        frame.save(QString::fromLocal8Bit(keep));
    EXPECT_GT(zone->terrain()->visibleRegions().size(), 0);

    game->setFlag(ShowTerrain, false);
    const QImage withoutTerrain = drawFrames();
    int differing = 0, total = 0;
    for (int y = HEIGHT / 2; y < HEIGHT; y += 2) {
        for (int x = 0; x < WIDTH; x += 2) {
            differing += frame.pixel(x, y) != withoutTerrain.pixel(x, y) ? 1 : 0;
            total++;
        }
    }
    EXPECT_GT(differing, total / 2);
}

} // namespace
