/*
 * Draws characters through a complete game in a small offscreen GL context and checks which ones
 * are found, how they are fogged and how many draw calls the player takes. A frame here updates
 * the whole zone, camera and visibility included, and drawing is a separate step after it. Models
 * reach the GPU some time after they are first drawn, so the tests that depend on them poll with a
 * long limit instead of counting frames.
 */
#include "CharacterArena.h"
#include "IsolatedSettings.h"

#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/model/CharacterModel.h"
#include "game/pack/GamePacks.h"
#include "game/zone/Zone.h"
#include "render/FrameStat.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/WaitUntil.h"

#include <GL/glew.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using CharacterArena::spawn;

const float REST = CharacterArena::CAPSULE_HEIGHT * 0.5f;
const float PITCH = 45.0f;

// If no GL context can be created, SetUp() skips the test before the game exists. TearDown() still
// runs then, and resetting the empty pointers does nothing.
class CharacterRenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gl = std::make_unique<GLTestContext>();
        if (!gl->create(64, 48))
            GTEST_SKIP() << "OpenGL tests skipped: " << gl->error().toStdString();
        ASSERT_TRUE(CharacterArena::write(assets.path()));
        game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
        ctx = game->renderContext();
        // Needs the GL context created above to be current, and comes before any program is looked
        // up or zone loaded.
        ASSERT_TRUE(ctx->init());
        ctx->setupViewport(64, 48);
        program = ctx->programByID(RenderContext::BasicShader);
        zone = game->zone();
        actors = zone->actors();
        player = actors->player();
        ASSERT_TRUE(zone->load(assets.path(), QString(CharacterArena::ZONE)));
    }

    void TearDown() override
    {
        // The game goes first, while the GL context its renderer works with still exists.
        game.reset();
        gl.reset();
    }

    void enterPlayer(const vec3 &position, float heading)
    {
        actors->spawnPlayer(spawn(1, 0, position));
        player->move(position, heading);
        player->setHeading(heading);
        zone->playerEntry();
    }

    void frame()
    {
        now += 1.0 / 60;
        zone->update(GameUpdate{now, 1.0 / 60});
    }

    // Gives -1 for a name that is not there, so a missing statistic fails the comparisons instead
    // of passing as 0.
    float stat(const QString &name) const
    {
        for (const FrameStat *s : ctx->stats()) {
            if (s->name() == name)
                return s->current();
        }
        return -1.0f;
    }

    // Draw calls of the player alone, once its model is on the GPU.
    int playerDrawCalls()
    {
        // The textures decode on the thread pool; under load that can take a while.
        EXPECT_TRUE(waitUntil(
            [&] {
                // Drawing is what moves the upload on, so each poll draws again. The player is
                // drawn directly because drawPlayer() leaves it out in first person, and the model
                // would then not get uploaded in those cases.
                player->draw(ctx, program);
                glFinish();
                return player->model()->state() == Uploaded;
            },
            60000));
        // Skin materials are chosen every frame, from the array made by the first upload.
        frame();
        ctx->setCurrentProgram(program);
        // Forgets the draws made while waiting, so that just the one drawPlayer() call is counted.
        program->resetFrameStats();
        actors->drawPlayer(program);
        return program->drawCalls();
    }

    // Declared before the game, so it is in place when the game is created and outlives it.
    IsolatedSettings settings;
    QTemporaryDir assets;
    std::unique_ptr<GLTestContext> gl;
    std::unique_ptr<Game> game;
    RenderContext *ctx = nullptr;
    RenderProgram *program = nullptr;
    Zone *zone = nullptr;
    ZoneActors *actors = nullptr;
    CharacterActor *player = nullptr;
    double now = 0.0;
};

// The player in region 2 looks down along -x: its own region and region 1 lie ahead, region 3
// behind.
TEST_F(CharacterRenderTest, FrameFindsCharactersThroughVisibleRegions)
{
    enterPlayer(vec3(15, 10, REST), 180.0f);
    zone->camera()->setLookPitch(-30.0f);
    CharacterActor *ahead = actors->createActor(spawn(2, 1, vec3(5, 10, REST)));
    // Region 3 can be seen from region 2 as well, so it is the direction of the view, not region
    // visibility, that has to leave this character out.
    CharacterActor *behind = actors->createActor(spawn(3, 1, vec3(25, 10, REST)));
    ahead->move(vec3(5, 10, REST), 0);
    behind->move(vec3(25, 10, REST), 0);
    game->setFlag(DumpVisibleCharacters, true);
    frame();
    frame();
    game->setFlag(DumpVisibleCharacters, false);

    EXPECT_EQ(zone->camera()->player(), player);
    const QVector<CharacterActor *> &visible = actors->visibleActors();
    EXPECT_TRUE(visible.contains(player));
    EXPECT_TRUE(visible.contains(ahead));
    EXPECT_FALSE(visible.contains(behind));
    EXPECT_GE(stat("Collision checks"), 1.0f);

    ASSERT_TRUE(ctx->beginFrame(vec4(0, 0, 0, 1)));
    zone->draw(program, program);
    EXPECT_EQ(stat("Characters"), float(visible.size()));
    ctx->endFrame();
}

// Fog from 0 to 1 unit in pure red: every character pixel is fog, whatever skins it.
TEST_F(CharacterRenderTest, CharactersAreFoggedInEverySkinningMode)
{
    QSettings *s = game->settings();
    for (const char *key : {"fogStart", "fogEnd", "fogRed"})
        s->setValue(QString("%1/%2").arg(CharacterArena::ZONE, key), key[3] == 'S' ? 0 : 1);
    s->setValue(QString("%1/fogGreen").arg(CharacterArena::ZONE), 0);
    s->setValue(QString("%1/fogBlue").arg(CharacterArena::ZONE), 0);
    // SetUp() has already loaded the zone with other fog values, so it is loaded again to pick up
    // the new settings.
    ASSERT_TRUE(zone->load(assets.path(), QString(CharacterArena::ZONE)));
    ASSERT_EQ(zone->info().fogEnd, 1.0f);
    enterPlayer(vec3(5, 10, REST), 0.0f);
    // Puts the camera well beyond the 1 unit at which the fog is complete, so no surface colour
    // should be left on the character.
    zone->camera()->setCameraDistance(6.0f);
    zone->camera()->setLookPitch(PITCH);
    // With everything else hidden on a black background, any pixel that is not black belongs to a
    // character.
    for (GameFlags flag : {ShowTerrain, ShowObjects, ShowSky})
        game->setFlag(flag, false);
    game->setFlag(ShowFog, true);

    struct Case
    {
        const char *name;
        bool gpu;
        RenderContext::Shader shader;
    };
    const Case cases[] = {{"CPU", false, RenderContext::BasicShader},
                          {"uniforms", true, RenderContext::SkinningUniformShader},
                          {"texture", true, RenderContext::SkinningTextureShader}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        game->setFlag(GPUSkinning, c.gpu);
        RenderProgram *actorProgram = ctx->programByID(c.shader);
        int fogged = 0, other = 0;
        bool begun = true;
        waitUntil(
            [&] {
                frame();
                ctx->matrix(RenderContext::Projection) = zone->camera()->frustum().projection();
                begun = ctx->beginFrame(vec4(0, 0, 0, 1));
                // Ends the wait at once, so the assertion after it reports the failure without
                // running into the time limit.
                if (!begun)
                    return true;
                // Only the actors' program changes from case to case; the first argument stays the
                // basic one.
                zone->draw(program, actorProgram);
                ctx->endFrame();
                glFinish();
                QVector<uint8_t> image(64 * 48 * 4);
                glReadPixels(0, 0, 64, 48, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
                fogged = other = 0;
                for (int i = 0; i < 64 * 48; i++) {
                    const uint8_t *p = &image[i * 4];
                    // Pure red is full fog, black is background, and anything else is a surface
                    // colour showing through. Alpha is not looked at.
                    if (p[0] == 255 && p[1] == 0 && p[2] == 0)
                        fogged++;
                    else if (p[0] || p[1] || p[2])
                        other++;
                }
                // Until the model is uploaded the image is all black, so the wait goes on until
                // some pixel is drawn; the counts of that last image are the ones checked.
                return fogged + other > 0;
            },
            60000);
        ASSERT_TRUE(begun);
        EXPECT_GT(fogged, 0);
        EXPECT_EQ(other, 0) << "unfogged character pixels";
    }
}

TEST_F(CharacterRenderTest, PlayerIsHiddenInFirstPersonAndItsCapsuleShownOnRequest)
{
    // One triangle is enough of a capsule.
    QByteArray stl(84 + 50, '\0');
    // A binary STL has an 80-byte header, a little-endian 32-bit triangle count and 50 bytes per
    // triangle, so this byte sets the count to 1.
    stl[80] = 1;
    QFile file(assets.path() + "/capsule.stl");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(stl);
    file.close();
    ASSERT_TRUE(game->packs()->loadBuiltinOjects(assets.path()));
    ASSERT_NE(game->packs()->capsule(), nullptr);

    enterPlayer(vec3(5, 10, REST), 0.0f);
    frame();
    ASSERT_NE(player->model(), nullptr);
    // At distances 0 and 1 nothing is drawn, and the capsule flag does not change that at 0. At 10
    // the model takes one call and the capsule, when asked for, one more.
    const struct
    {
        float distance;
        bool capsule;
        int drawCalls;
    } cases[] = {{0.0f, true, 0}, {1.0f, false, 0}, {10.0f, false, 1}, {10.0f, true, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.distance);
        zone->camera()->setCameraDistance(c.distance);
        game->setFlag(ShowCapsule, c.capsule);
        EXPECT_EQ(playerDrawCalls(), c.drawCalls);
    }
}

} // namespace
