#include "IsolatedSettings.h"

#include "core/catalogue/SpawnInfo.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/objects/ZoneObjects.h"
#include "game/zone/Zone.h"
#include "render/FrameStat.h"
#include "render/RenderContext.h"
#include "tests/support/ZoneRenderRig.h"
#include "tools/stress-world/StressWorld.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const int WIDTH = 480;
const int HEIGHT = 270;

float statValue(RenderContext *ctx, const QString &name)
{
    for (const FrameStat *stat : ctx->stats()) {
        if (stat->name() == name)
            return stat->average();
    }
    return -1.0f;
}

// The stress zone of each scale from its safe point, looking over the objects around it.
class BatchedObjectsRenderTest : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        QString error;
        if (!rig.createContext(error))
            GTEST_SKIP() << "OpenGL tests skipped: " << error.toStdString();
        StressWorld world(assets.path(), StressWorld::sizeAt(GetParam()));
        ASSERT_TRUE(world.write()) << world.error().toStdString();
        ASSERT_TRUE(rig.loadGame(assets.path(), error)) << error.toStdString();
        ctx = rig.context();
        ASSERT_NE(ctx->programByID(RenderContext::InstancedShader), nullptr)
            << "the test driver draws instances";
        Zone *zone = rig.game()->zone();
        testing::internal::CaptureStderr();
        const bool loaded = zone->load(assets.path(), StressWorld::zoneName());
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded);
        SpawnInfo info;
        info.name = "Player";
        info.state.position = zone->info().safePosition;
        info.race = 1;
        zone->actors()->spawnPlayer(info);
        zone->playerEntry();
        zone->camera()->setLookPitch(-10.0f);
    }

    void TearDown() override { rig.reset(); }

    // A frame of the same moment, the objects drawn one by one or batched, with the draw
    // calls it made.
    QImage drawStill(bool perObject, float &drawCalls, float &objects)
    {
        ctx->setMaskedCapabilities(perObject ? QStringList{"ARB_instanced_arrays"} : QStringList());
        for (FrameStat *stat : ctx->stats())
            stat->clear();
        // The statistics average completed frames only.
        QImage frame = rig.drawStillFrame();
        rig.drawStillFrame();
        drawCalls = statValue(ctx, "Draw calls");
        objects = statValue(ctx, "Objects");
        return frame;
    }

    IsolatedSettings settings;
    QTemporaryDir assets;
    ZoneRenderRig rig{WIDTH, HEIGHT};
    RenderContext *ctx = nullptr;
};

TEST_P(BatchedObjectsRenderTest, BatchedObjectsPaintTheFrameOfTheObjectsDrawnOneByOne)
{
    Game *game = rig.game();
    testing::internal::CaptureStderr();
    const bool uploaded = !rig.drawFrames(4, 60000).isNull();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(uploaded);
    for (bool lighting : {false, true}) {
        SCOPED_TRACE(lighting ? "lighting" : "no lighting");
        game->setFlag(Lighting, lighting);
        float perObjectDraws = 0.0f, batchedDraws = 0.0f, withoutDraws = 0.0f;
        float objects = 0.0f, none = 0.0f;
        const QImage perObject = drawStill(true, perObjectDraws, objects);
        ASSERT_FALSE(perObject.isNull());
        const QImage batched = drawStill(false, batchedDraws, objects);
        ASSERT_FALSE(batched.isNull());
        ASSERT_GT(objects, 20.0f) << "the view holds objects";
        int differing = 0;
        for (int y = 0; y < HEIGHT; y++) {
            for (int x = 0; x < WIDTH; x++)
                differing += perObject.pixel(x, y) != batched.pixel(x, y) ? 1 : 0;
        }
        // With lighting the per-object path draws every group of one object before the next
        // object, the batched one a group of all objects before the next group: where
        // translucent faces of two objects of one model overlap, they blend in another order.
        EXPECT_LE(differing, lighting ? WIDTH * HEIGHT / 10000 : 0);

        game->setFlag(ShowObjects, false);
        const QImage withoutObjects = drawStill(false, withoutDraws, none);
        game->setFlag(ShowObjects, true);
        EXPECT_NE(withoutObjects, batched) << "the objects are in the picture";
        // Two materials a model in this zone, each with its own texture: two draws an object
        // one by one, two a model batched.
        EXPECT_GE(perObjectDraws - withoutDraws, 2.0f * objects);
        EXPECT_LT(batchedDraws - withoutDraws, perObjectDraws - withoutDraws);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, BatchedObjectsRenderTest, testing::Values(1, 4, 16),
                         [](const testing::TestParamInfo<int> &info) {
                             return "Scale" + std::to_string(info.param);
                         });

} // namespace
