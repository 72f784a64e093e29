/*
 * Draws the sky of a zone into a small OpenGL view and reads pixels back to see which layers were
 * drawn. SetUp writes a sky archive and a zone archive, loads both into one game and sets up a
 * view 20 pixels wide. Tests then call upload, drawSky and the pixel readers in that order; one
 * leaves out the upload to show that nothing is drawn before it. Sky layers are told apart by
 * colour alone, and black means that no sky was drawn.
 */
#include "IsolatedSettings.h"
#include "SkyAssets.h"
#include "TestZone.h"

#include "core/catalogue/SpawnInfo.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/sky/ZoneSky.h"
#include "game/zone/Zone.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"
#include "tests/support/GLTestContext.h"

#include <GL/glew.h>

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

const int SIZE = 20;
const QRgb LAYER1 = qRgb(200, 0, 0);
const QRgb LAYER2 = qRgb(0, 0, 200);

// A zone whose record names sky 1, and a sky archive whose sky 1 has a small red wall in
// front of a large blue one, both along +y; sky 2 is empty.
class ZoneSkyRenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gl = std::make_unique<GLTestContext>();
        if (!gl->create(SIZE, SIZE))
            GTEST_SKIP() << "OpenGL tests skipped: " << gl->error().toStdString();
        game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
        ctx = game->renderContext();
        ASSERT_TRUE(ctx->init());
        ctx->setupViewport(SIZE, SIZE);
        // With a 90 degree view, a plane at distance 10 spans -10 to 10, so each of the 20 pixels
        // covers one unit of the sky walls.
        ctx->matrix(RenderContext::Projection) = matrix4::perspective(90, 1, 0.1f, 100);
        program = ctx->programByID(RenderContext::BasicShader);

        SkyArchiveWriter writer;
        // Both layers of sky 1 stand at the same distance, so depth cannot decide between them;
        // layer 1 shows in the middle only if it is drawn last.
        SkyAssets::addLayer(writer, 1, 1, 4, LAYER1);
        SkyAssets::addLayer(writer, 1, 2, 16, LAYER2);
        // Number 2 is passed over on purpose: it lies between two skies with layers but has none
        // itself.
        SkyAssets::addLayer(writer, 3, 1, 16, LAYER1);
        ASSERT_TRUE(writer.writeFile(assets.path()));
        ASSERT_TRUE(game->loadSky(assets.path()));
        // Taken only after loadSky, since a new game has no sky.
        sky = game->sky();

        ASSERT_TRUE(stripZone("kitzone").writeFile(assets.path()));
        loadZoneWithSky(1);
    }

    void TearDown() override
    {
        // This also ends ctx, program and sky, which belong to the game and are only borrowed by
        // the fixture.
        game.reset();
        gl.reset();
    }

    // Loads the same archive again under a record with another sky number. The sky archive is not
    // touched, so an uploaded sky stays uploaded.
    void loadZoneWithSky(unsigned number)
    {
        ZoneInfo info;
        info.clear();
        info.shortName = "kitzone";
        info.skyType = number;
        ASSERT_TRUE(game->zone()->load(assets.path(), info));
    }

    // Calls the sky's upload repeatedly until it reports that it is done, since one call may not
    // finish the work. What is printed to stderr meanwhile is captured and dropped. The bound of
    // 100000 rounds keeps a stuck upload from hanging the test; the state check at the end then
    // fails.
    void upload()
    {
        testing::internal::CaptureStderr();
        for (int i = 0; i < 100000 && !sky->upload(); i++) {
            // Even a call that does not finish must have moved the sky on from Loaded.
            EXPECT_NE(sky->state(), Loaded);
            glFinish();
            QThread::yieldCurrentThread();
        }
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(sky->state(), Uploaded);
    }

    // Draws only the sky, through the zone or directly.
    void drawSky(bool throughZone)
    {
        // Cleared to opaque black, the colour the tests take as no sky.
        ASSERT_TRUE(ctx->beginFrame(vec4(0, 0, 0, 1)));
        if (throughZone) {
            // The zone draws more than the sky, so the rest is switched off to keep it out of the
            // pixels read. These flags stay off afterwards.
            for (GameFlags flag : {ShowTerrain, ShowObjects, ShowCharacters})
                game->setFlag(flag, false);
            game->zone()->draw(program, program);
        } else {
            // Called directly, the sky does not go through the zone's drawing, so the program is
            // made current here.
            ctx->setCurrentProgram(program);
            sky->draw(program, game->zone());
        }
        ctx->endFrame();
        glFinish();
    }

    // OpenGL counts rows from the bottom, so a larger y is higher in the view.
    QRgb pixel(int x, int y)
    {
        GLubyte bytes[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
        return qRgb(bytes[0], bytes[1], bytes[2]);
    }

    // The middle of the view, and a point inside the large wall only.
    QRgb centre() { return pixel(SIZE / 2, SIZE / 2); }
    // Pixel 16 lies about 6.5 units above the axis at distance 10: beyond the wall of size 4,
    // still within the one of size 16.
    QRgb edge() { return pixel(SIZE / 2, SIZE / 2 + 6); }

    IsolatedSettings settings;
    QTemporaryDir assets;
    std::unique_ptr<GLTestContext> gl;
    std::unique_ptr<Game> game;
    RenderContext *ctx = nullptr;
    RenderProgram *program = nullptr;
    ZoneSky *sky = nullptr;
};

TEST_F(ZoneSkyRenderTest, LayerOneIsDrawnOverLayerTwo)
{
    upload();
    drawSky(false);
    EXPECT_EQ(centre(), LAYER1);
    EXPECT_EQ(edge(), LAYER2);
}

TEST_F(ZoneSkyRenderTest, ZoneRecordChoosesTheSky)
{
    upload();
    // Sky 2 is empty, 0 and 4 have no layers in the archive: all three must leave the view black,
    // without falling back to another sky.
    const struct
    {
        unsigned number;
        QRgb centre;
    } cases[] = {
        {1, LAYER1}, {2, qRgb(0, 0, 0)}, {3, LAYER1}, {0, qRgb(0, 0, 0)}, {4, qRgb(0, 0, 0)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        // There is no new upload between the cases: the choice is made from the zone's current
        // record when drawing.
        loadZoneWithSky(c.number);
        drawSky(false);
        EXPECT_EQ(centre(), c.centre);
    }
}

TEST_F(ZoneSkyRenderTest, NothingIsDrawnBeforeTheUpload)
{
    drawSky(false);
    EXPECT_EQ(centre(), qRgb(0, 0, 0));
}

TEST_F(ZoneSkyRenderTest, SkyTurnsWithThePlayerButNeverMoves)
{
    upload();
    SpawnInfo info;
    info.spawnID = 3;
    // Far more than the walls' distance of 10, so a sky fixed in the world would be out of view.
    info.state.position = vec3(500, -300, 40);
    game->zone()->actors()->spawnPlayer(info);
    CharacterActor *player = game->zone()->player();
    Camera *camera = game->zone()->camera();
    camera->setPlayer(player);
    camera->calculateViewFrustum();
    drawSky(false);
    EXPECT_EQ(centre(), LAYER1) << "far from the origin";

    // Half a turn puts the walls, which stand along +y, behind the camera.
    player->setHeading(180);
    drawSky(false);
    EXPECT_EQ(centre(), qRgb(0, 0, 0)) << "turned away";
}

TEST_F(ZoneSkyRenderTest, SkyWritesNoDepthAndFollowsTheSwitch)
{
    upload();
    const struct
    {
        bool show;
        QRgb centre;
    } cases[] = {{true, LAYER1}, {false, qRgb(0, 0, 0)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.show);
        game->setFlag(ShowSky, c.show);
        // Goes through the zone, so that the ShowSky flag is taken into account.
        drawSky(true);
        EXPECT_EQ(centre(), c.centre);
        GLfloat depth = 0;
        glReadPixels(SIZE / 2, SIZE / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        // 1.0 is the cleared depth, so what is drawn after the sky cannot be hidden by it, however
        // far away it is.
        EXPECT_EQ(depth, 1.0f);
        GLboolean writes = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
        // Depth writing must be on again after the sky; left off, it would also stop the next
        // frame from clearing the depth buffer.
        EXPECT_EQ(writes, GL_TRUE);
    }
}

} // namespace
