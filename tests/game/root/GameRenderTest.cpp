/*
 * Runs a Game against a real OpenGL context to check what cannot be seen without one: the life of
 * its frame statistic, the release of statistics and fences, and the upload and drawing of a
 * builtin object. The fixture creates the context first, then the game, then initializes the
 * game's render context, and takes them down in the opposite order. Where no context can be
 * created, the tests are skipped rather than failed.
 */
#include "IsolatedSettings.h"

#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/pack/GamePacks.h"
#include "render/FrameStat.h"
#include "render/MeshBuffer.h"
#include "render/MeshData.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"
#include "tests/support/GLTestContext.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A binary STL file of one triangle.
bool writeTriangleStl(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    // Without this, QDataStream writes each float as an 8-byte double and the record no longer has
    // the STL layout.
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    // A binary STL starts with an 80-byte header, which comes before the triangle count.
    out.writeRawData(QByteArray(80, ' ').constData(), 80);
    out << quint32(1);
    // The normal (0, 0, 1) comes first, then the corners (0, 0, 0), (1, 0, 0) and (0, 1, 0): 12
    // floats, 48 bytes.
    for (float value : {0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
        out << value;
    // The attribute word closes the 50-byte triangle record, so the whole file is 80 + 4 + 50 =
    // 134 bytes.
    out << quint16(0);
    return out.status() == QDataStream::Ok;
}

int statsNamed(const RenderContext *ctx, const QString &name)
{
    int count = 0;
    for (const FrameStat *stat : ctx->stats())
        count += stat->name() == name ? 1 : 0;
    return count;
}

class GameRenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gl = std::make_unique<GLTestContext>();
        // A skip here leaves game null, and TearDown still runs; resetting a null pointer does
        // nothing.
        if (!gl->create(32, 32))
            GTEST_SKIP() << "OpenGL tests skipped: " << gl->error().toStdString();
        game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
        ASSERT_TRUE(game->renderContext()->init());
    }

    void TearDown() override
    {
        // The game goes before the context, so that OpenGL calls made while it is destroyed still
        // have a context.
        game.reset();
        gl.reset();
    }

    IsolatedSettings settings;
    std::unique_ptr<GLTestContext> gl;
    std::unique_ptr<Game> game;
};

TEST_F(GameRenderTest, UpdateStatisticLivesUntilClear)
{
    RenderContext *ctx = game->renderContext();
    game->update();
    game->update();
    // The second update must reuse the statistic of the first, not add another of the same name.
    EXPECT_EQ(statsNamed(ctx, "Update (ms)"), 1);
    game->clear();
    EXPECT_EQ(statsNamed(ctx, "Update (ms)"), 0);
    game->update();
    EXPECT_EQ(statsNamed(ctx, "Update (ms)"), 1);
}

TEST_F(GameRenderTest, ReleaseOperationsFreeThroughTheContext)
{
    RenderContext *ctx = game->renderContext();
    FrameStat *stat = ctx->createStat("Test", FrameStat::Counter);
    void *fence = ctx->createFence();
    ASSERT_NE(fence, nullptr);
    game->clearStat(stat);
    game->clearFence(fence);
    EXPECT_EQ(stat, nullptr);
    EXPECT_EQ(fence, nullptr);
    EXPECT_EQ(statsNamed(ctx, "Test"), 0);
}

TEST_F(GameRenderTest, BuiltinObjectIsUploadedAndDrawnWithItsGroups)
{
    QTemporaryDir assets;
    ASSERT_TRUE(writeTriangleStl(QDir(assets.path()).filePath("capsule.stl")));
    ASSERT_TRUE(game->packs()->loadBuiltinOjects(assets.path()));
    MeshData *capsule = game->packs()->capsule();
    ASSERT_NE(capsule, nullptr);
    MeshBuffer *buffer = game->packs()->builtinOjectBuffer();
    // Loading only fills memory; the buffer gets its OpenGL name at the first draw.
    ASSERT_EQ(buffer->vertexBuffer, 0u);

    RenderContext *ctx = game->renderContext();
    RenderProgram *program = ctx->programByID(RenderContext::BasicShader);
    ASSERT_NE(program, nullptr);
    ctx->setCurrentProgram(program);
    program->resetFrameStats();
    game->drawBuiltinObject(capsule, program);

    EXPECT_NE(buffer->vertexBuffer, 0u);
    ASSERT_EQ(buffer->matGroups.size(), 1);
    // One triangle gives one material group of three vertices.
    EXPECT_EQ(buffer->matGroups[0].count, 3u);
    EXPECT_EQ(buffer->matGroups[0].material, 1u);
    EXPECT_EQ(program->drawCalls(), 1);

    // Nothing happens without a program.
    game->drawBuiltinObject(capsule, nullptr);
    EXPECT_EQ(program->drawCalls(), 1);
}

} // namespace
