/*
 * Loads small generated zones into a real OpenGL context, uploads their terrain, draws it and
 * reads single pixels back. The fixture builds the GL context first, then the game with its render
 * context, then the zone, and takes them down the other way round. A test uploads the terrain
 * before it draws, and the same terrain object serves each zone loaded after that. Two frustums
 * are at work: one looks along the strip and picks the visible regions, while the camera's looks
 * straight down and makes the image. The rest of the checks count frame statistics, GL object
 * names and mesh bytes.
 */
#include "IsolatedSettings.h"
#include "TestZone.h"

#include "core/math/Frustum.h"
#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneTerrain.h"
#include "render/FrameStat.h"
#include "render/MaterialMap.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"
#include "render/UploadState.h"
#include "tests/support/GLTestContext.h"
#include "tools/assetkit/TextureWriter.h"

#include <GL/glew.h>

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

const int WIDTH = 30;
const int HEIGHT = 10;

// The strip zone seen from above, one pixel per unit.
class ZoneRenderTest : public testing::Test
{
protected:
    // A skip or a failed ASSERT here keeps the test body from running, but TearDown() still runs,
    // so it has to cope with a game that was not created.
    void SetUp() override
    {
        gl = std::make_unique<GLTestContext>();
        if (!gl->create(WIDTH, HEIGHT))
            GTEST_SKIP() << "OpenGL tests skipped: " << gl->error().toStdString();
        game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
        ctx = game->renderContext();
        ASSERT_TRUE(ctx->init());
        ctx->setupViewport(WIDTH, HEIGHT);
        // Thirty units across thirty pixels, so a zone coordinate is also a pixel coordinate: x =
        // 15, the middle of region 2, lands in pixel column 15. The floors at z = 0 lie inside the
        // depth range.
        ctx->matrix(RenderContext::Projection) = matrix4::ortho(0, WIDTH, 0, HEIGHT, -10, 10);
        ASSERT_TRUE(writeStripZone(assets.path(), "qeynos"));
        ASSERT_TRUE(game->zone()->load(assets.path(), QString("qeynos")));
        // Borrowed from the zone. Tests that unload or load another zone go on using this pointer,
        // so the zone has to keep one terrain object throughout.
        terrain = game->zone()->terrain();
    }

    void TearDown() override
    {
        // The game goes while the GL context still exists, because releasing GL objects needs a
        // context. After a skipped SetUp() the pointer is null and reset() does nothing.
        game.reset();
        gl.reset();
    }

    // Expects a freshly loaded zone and steps the upload until it reports completion. A failed
    // ASSERT in here leaves this helper only; the calling test carries on.
    void uploadTerrain()
    {
        EXPECT_EQ(terrain->state(), Loaded);
        while (!terrain->upload()) {
            // The first step must already move the state away from Loaded. If it did not, the
            // upload would not have begun and the loop could spin forever.
            ASSERT_NE(terrain->state(), Loaded);
            // Waits for the GPU, so that the next step finds the work of this one complete.
            glFinish();
            QThread::yieldCurrentThread();
        }
        EXPECT_EQ(terrain->state(), Uploaded);
    }

    // Draws the zone with the regions the frustum shows from eye.
    void drawFrom(const vec3 &eye, float direction)
    {
        Frustum frustum;
        frustum.setEye(eye);
        frustum.setFocus(eye + vec3(direction, 0, 0));
        frustum.setUp(vec3(0, 0, 1));
        frustum.setFarPlane(100);
        frustum.update();
        // Drops the regions of an earlier call, so that cases in a loop don't inherit each other's
        // result.
        terrain->resetVisible();
        terrain->showVisibleRegions(frustum);
        // The zone draws through the camera's view, here the identity: looking down -z.
        Frustum &view = game->zone()->camera()->frustum();
        view.setEye(vec3(0, 0, 0));
        view.setFocus(vec3(0, 0, -1));
        view.setUp(vec3(0, 1, 0));
        view.update();
        ASSERT_TRUE(ctx->beginFrame(vec4(0, 0, 0, 1)));
        RenderProgram *program = ctx->programByID(RenderContext::BasicShader);
        game->zone()->draw(program, program);
        ctx->endFrame();
        glFinish();
    }

    // Whether anything was drawn over the black background at the middle of region r.
    bool regionDrawn(int r)
    {
        GLubyte bytes[4] = {0, 0, 0, 0};
        // Region r spans x from (r - 1) * 10 to r * 10. For r = 3 this reads pixel 25, and row 5
        // is the middle of the ten rows.
        glReadPixels((r - 1) * 10 + 5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
        // Alpha is left out of the sum, because the background is cleared with alpha 1.
        return bytes[0] + bytes[1] + bytes[2] > 0;
    }

    // Declared first, so it is in place before the game exists and is destroyed after it.
    IsolatedSettings settings;
    QTemporaryDir assets;
    std::unique_ptr<GLTestContext> gl;
    std::unique_ptr<Game> game;
    RenderContext *ctx = nullptr;
    ZoneTerrain *terrain = nullptr;
};

// Drawing follows the region lists and not just the geometry. From region 1 the third floor lies
// ahead but stays black, and from region 3 even the floor under the eye is missing.
TEST_F(ZoneRenderTest, DrawsOnlyTheVisibleRegions)
{
    uploadTerrain();
    const struct
    {
        const char *name;
        vec3 eye;
        float direction;
        bool drawn[3];
    } cases[] = {
        {"from region 1", vec3(2, 5, 1), 1, {true, true, false}},
        {"from region 2 onwards", vec3(12, 5, 1), 1, {false, true, true}},
        {"from region 3", vec3(25, 5, 1), -1, {false, false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        drawFrom(c.eye, c.direction);
        for (int r = 1; r <= 3; r++) {
            SCOPED_TRACE(r);
            EXPECT_EQ(regionDrawn(r), c.drawn[r - 1]);
        }
    }
}

TEST_F(ZoneRenderTest, TerrainSwitchHidesTheTerrain)
{
    uploadTerrain();
    game->setFlag(ShowTerrain, false);
    drawFrom(vec3(2, 5, 1), 1);
    EXPECT_FALSE(regionDrawn(1));
    // Switching back on shows that the black pixel came from the flag and not from a drawing that
    // failed.
    game->setFlag(ShowTerrain, true);
    drawFrom(vec3(2, 5, 1), 1);
    EXPECT_TRUE(regionDrawn(1));
}

TEST_F(ZoneRenderTest, UnloadReleasesTheTerrainStatistic)
{
    uploadTerrain();
    drawFrom(vec3(2, 5, 1), 1);
    // Counts by name, so a statistic registered twice would fail the test just as a leftover one
    // would.
    auto zoneStats = [this] {
        int count = 0;
        for (const FrameStat *stat : ctx->stats())
            count += stat->name() == "Zone CPU (ms)" ? 1 : 0;
        return count;
    };
    EXPECT_EQ(zoneStats(), 1);
    game->zone()->unload();
    EXPECT_EQ(zoneStats(), 0);
    EXPECT_EQ(terrain->state(), Unloaded);
}

// Names the driver still holds: a zone that leaves textures or buffers behind makes every
// later entry cost memory in the driver.
int liveGLObjects()
{
    int live = 0;
    // Name 0 is not an object. Textures and buffers have separate name spaces, so one number can
    // count twice. Names from 4096 up are not looked at.
    for (GLuint name = 1; name < 4096; name++)
        live += (glIsTexture(name) ? 1 : 0) + (glIsBuffer(name) ? 1 : 0);
    return live;
}

TEST_F(ZoneRenderTest, EnteringTwiceLeavesNoTexturesOrBuffersBehind)
{
    // SetUp() has loaded a zone already. It has to go before the baseline is taken, or its objects
    // would count as normal.
    game->zone()->unload();
    const int before = liveGLObjects();
    for (int entry = 0; entry < 2; entry++) {
        SCOPED_TRACE(entry);
        ASSERT_TRUE(game->zone()->load(assets.path(), QString("qeynos")));
        uploadTerrain();
        drawFrom(vec3(2, 5, 1), 1);
        // Proves that the count sees the zone's objects; without it the equality below could hold
        // for a zone that created none.
        EXPECT_GT(liveGLObjects(), before);
        game->zone()->unload();
        EXPECT_EQ(liveGLObjects(), before);
    }
}

TEST_F(ZoneRenderTest, FrameAdvancesAnimatedTerrainTextures)
{
    uploadTerrain();
    const MaterialMap *map = terrain->palette()->map();
    ASSERT_EQ(map->count(), 2u);
    // The offsets fit two frames of 0.5 each: time 1.2 is in the third interval, which wraps round
    // to frame 0, and 1.7 is in the fourth, frame 1. The first material isn't animated and stays
    // at 0.
    const struct
    {
        double time;
        unsigned offset;
    } cases[] = {{0.1, 0}, {0.6, 1}, {1.2, 0}, {1.7, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.time);
        GameUpdate frame;
        frame.currentTime = c.time;
        terrain->update(frame);
        EXPECT_EQ(map->offsetAt(0), 0u);
        EXPECT_EQ(map->offsetAt(1), c.offset);
    }
}

TEST_F(ZoneRenderTest, TerrainWithoutMaterialsStillUploads)
{
    // No material is added, so the upload has to reach its end with nothing to put in the palette.
    ZoneArchiveWriter writer("kitzone");
    writer.addRegion(ZoneArchiveWriter::floorRegion(0, 0, 10, 10, 0));
    writer.setRegionTree(ZoneArchiveWriter::stripTree(1, 0, 10));
    ASSERT_TRUE(writer.writeFile(assets.path()));
    ASSERT_TRUE(game->zone()->load(assets.path(), QString("kitzone")));
    uploadTerrain();
}

// The strip zone's three floors, each drawn over itself until its mesh is a few megabytes, so
// that the regions fill more than one upload step.
ZoneArchiveWriter heavyStripZone(const QString &name)
{
    ZoneArchiveWriter zone(name);
    ZoneArchiveWriter::Material grass;
    grass.name = "GRASS";
    grass.textures.append(TextureWriter::solidBmp(4, 4, qRgb(0, 200, 0)));
    zone.addMaterial(grass);
    // Indices have 16 bits, so copies times the vertices of one floor must not exceed 65536. With
    // four vertices a floor this gives 64000; raising the number can make indices wrap.
    const int copies = 16000;
    for (int r = 0; r < 3; r++) {
        const ZoneArchiveWriter::Region floor =
            ZoneArchiveWriter::floorRegion(r * 10.0f, 0.0f, (r + 1) * 10.0f, 10.0f, 0.0f);
        ZoneArchiveWriter::Region region = floor;
        region.vertices.clear();
        region.texCoords.clear();
        region.indices.clear();
        for (int c = 0; c < copies; c++) {
            // The vertex count before this copy is appended, which shifts the floor's own indices
            // onto the new vertices.
            const quint16 base = quint16(region.vertices.size());
            region.vertices += floor.vertices;
            region.texCoords += floor.texCoords;
            for (quint16 index : floor.indices)
                region.indices.append(quint16(base + index));
        }
        // Each region lists all three, so that one draw from region 1 can show the last region
        // too.
        region.visibleRegions = {1, 2, 3};
        zone.addRegion(region);
    }
    zone.setRegionTree(ZoneArchiveWriter::stripTree(3, 0.0f, 10.0f));
    return zone;
}

TEST_F(ZoneRenderTest, TerrainKeepsAboutOneUploadStepInMainMemory)
{
    ASSERT_TRUE(heavyStripZone("heavyzone").writeFile(assets.path()));
    ASSERT_TRUE(game->zone()->load(assets.path(), QString("heavyzone")));
    EXPECT_EQ(terrain->meshBytesInMemory(), 0u);
    // The peak is sampled after each unfinished step. It may reach one step's size, and nothing
    // may remain once the upload is done.
    quint64 most = 0;
    while (!terrain->upload()) {
        ASSERT_NE(terrain->state(), Loaded);
        most = std::max(most, terrain->meshBytesInMemory());
        glFinish();
    }
    EXPECT_LE(most, quint64(UPLOAD_STEP_BYTES));
    EXPECT_EQ(terrain->meshBytesInMemory(), 0u);
    // The last region is in a later buffer than the first.
    drawFrom(vec3(2, 5, 1), 1);
    for (int r = 1; r <= 3; r++) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(regionDrawn(r));
    }
}

} // namespace
