/*
 * Loads a small zone into a real Game on an OpenGL test context, uploads its objects and checks
 * what is drawn, through pixels, draw counts and statistics. The fixture draws a chosen list of
 * objects either one by one, through a program that records its batches, or instanced, and the two
 * frames can be compared. Uploads advance over repeated calls, so tests poll them to the end
 * before they draw. Other tests read the colour buffer back from the GPU, draw a held item, and
 * run zone updates with a player to check which objects are culled.
 */
#include "IsolatedSettings.h"
#include "ObjectAssets.h"
#include "TestZone.h"

#include "core/catalogue/ObjectInfo.h"
#include "core/catalogue/SpawnInfo.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/objects/ObjectActor.h"
#include "game/objects/ZoneObjects.h"
#include "game/pack/GamePacks.h"
#include "game/pack/ObjectPack.h"
#include "game/zone/Zone.h"
#include "render/FrameStat.h"
#include "render/MeshBuffer.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"
#include "render/UploadState.h"
#include "tests/support/GLTestContext.h"
#include "tools/assetkit/TextureWriter.h"

#include <GL/glew.h>

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

const int WIDTH = 30;
const int HEIGHT = 10;

// Records the instances of every batch it draws.
class BatchRecorder : public RenderProgram
{
public:
    using RenderProgram::RenderProgram;

    // Notes the batch and then passes it on, so that the pixels can be checked from the same draw.
    // Only whether colour segments were given is kept, not their contents.
    void drawMeshBatch(const matrix4 *matrices, const BufferSegment *colorSegments,
                       unsigned count) override
    {
        batches.append(int(count));
        withColours.append(colorSegments != nullptr);
        RenderProgram::drawMeshBatch(matrices, colorSegments, count);
    }

    QVector<int> batches;
    QVector<bool> withColours;
};

// The object zone seen from above, one pixel per unit.
class ZoneObjectsRenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The context must exist before the render context is initialised below, as that needs
        // OpenGL to be current.
        gl = std::make_unique<GLTestContext>();
        if (!gl->create(WIDTH, HEIGHT))
            GTEST_SKIP() << "OpenGL tests skipped: " << gl->error().toStdString();
        game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
        ctx = game->renderContext();
        ASSERT_TRUE(ctx->init());
        ctx->setupViewport(WIDTH, HEIGHT);
        // World x 0..30 and y 0..10 fill the picture, so a square at (5, 5) covers x and y from 3
        // to 7. The rock at x = -40 is drawn but falls outside the picture.
        ctx->matrix(RenderContext::Projection) = matrix4::ortho(0, WIDTH, 0, HEIGHT, -100, 100);
        ctx->matrix(RenderContext::ModelView).setIdentity();
        recorder = std::make_unique<BatchRecorder>(ctx);
        ASSERT_TRUE(recorder->load("vertex.glsl", "fragment.glsl"));
        program = recorder.get();
        ctx->setCurrentProgram(program);
        testing::internal::CaptureStderr();
        const bool loaded = ObjectAssets::objectZone("kitzone").writeFile(assets.path()) &&
                            game->zone()->load(assets.path(), QString("kitzone"));
        // The capture ends before the assertion. An assertion that returned early would leave it
        // open, and the next capture would then abort, as googletest allows one at a time.
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded);
        objects = game->zone()->objects();
    }

    void TearDown() override
    {
        // The recorder goes before the game whose render context it was built on, and the OpenGL
        // context goes last, so that both can still release their OpenGL resources.
        recorder.reset();
        game.reset();
        gl.reset();
    }

    // Polls until done, as the frames of the zone scene would.
    void uploadUntil(const std::function<bool()> &upload)
    {
        testing::internal::CaptureStderr();
        // The bound turns an upload that never finishes into a failure instead of a hang.
        // glFinish() lets pending GPU work complete, and the yield gives other threads time to
        // run.
        for (int i = 0; i < 100000 && !upload(); i++) {
            glFinish();
            QThread::yieldCurrentThread();
        }
        testing::internal::GetCapturedStderr();
        // This calls the upload once more, so the callable must keep returning true after it is
        // done. A failure here returns from this helper only, not from the test that called it.
        ASSERT_TRUE(upload());
    }

    // A ground spawn of the shared equipment pack, uploaded.
    void addGroundSpawn()
    {
        ASSERT_TRUE(ObjectAssets::writeEquipment(assets.path()));
        ObjectPack *equipment =
            game->packs()->loadObjects(QDir(assets.path()).filePath("gequip.s3d"));
        ASSERT_NE(equipment, nullptr);
        // The shared pack is uploaded separately, because the upload of the zone's objects is
        // polled on its own.
        uploadUntil([equipment] { return equipment->upload(); });
        ObjectInfo info;
        info.name = "IT63_ACTORDEF";
        info.position = vec3(10, 5, 1);
        ASSERT_NE(objects->createObject(info), nullptr);
    }

    // Draws every object, keeping the batches and the "Objects" count.
    void drawAll() { draw(objects->objects()); }

    void draw(const QVector<ObjectActor *> &visible)
    {
        // The visible list is replaced directly, so culling plays no part in what these tests
        // draw.
        objects->visibleObjects() = visible;
        recorder->batches.clear();
        recorder->withColours.clear();
        EXPECT_TRUE(ctx->beginFrame(vec4(0, 0, 0, 1)));
        ctx->setCurrentProgram(program);
        objects->draw(program);
        // The counters are read before endFrame(), while they still describe this frame. A missing
        // statistic gives -1, which cannot be mistaken for a count of 0.
        const FrameStat *count = stat("Objects");
        objectCount = count ? count->current() : -1.0f;
        RenderProgram *instanced = ctx->programByID(RenderContext::InstancedShader);
        instancedDraws = instanced ? instanced->drawCalls() : 0;
        instancedBinds = instanced ? instanced->textureBinds() : 0;
        ctx->endFrame();
        glFinish();
    }

    // The whole frame, bottom row first.
    QVector<uchar> frame()
    {
        QVector<uchar> bytes(WIDTH * HEIGHT * 4);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        return bytes;
    }

    // "x,y" of each pixel where two frames differ, with both colours.
    static QStringList differences(const QVector<uchar> &a, const QVector<uchar> &b)
    {
        QStringList out;
        // Four bytes make a pixel, so byte 620 is pixel 155, which is x = 155 % 30 = 5 and y = 155
        // / 30 = 5.
        for (int i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
            if (std::equal(a.begin() + i, a.begin() + i + 4, b.begin() + i))
                continue;
            out << QString("%1,%2: %3 %4 %5 / %6 %7 %8")
                       .arg(i / 4 % WIDTH)
                       .arg(i / 4 / WIDTH)
                       .arg(a[i])
                       .arg(a[i + 1])
                       .arg(a[i + 2])
                       .arg(b[i])
                       .arg(b[i + 1])
                       .arg(b[i + 2]);
        }
        return out;
    }

    // Hiding the instancing extension makes the objects draw one by one; an empty list makes it
    // available again. The setting stays until the next call.
    void drawPerObject(bool perObject)
    {
        ctx->setMaskedCapabilities(perObject ? QStringList{"ARB_instanced_arrays"} : QStringList());
    }

    // OpenGL counts rows from the bottom, so with this projection x and y are also the world
    // position.
    vec3 pixel(int x, int y)
    {
        GLubyte bytes[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
        return vec3(bytes[0], bytes[1], bytes[2]);
    }

    // Compares with the black that draw() clears to, so an object painted pure black would count
    // as not drawn.
    bool drawn(int x, int y)
    {
        const vec3 p = pixel(x, y);
        return p.x + p.y + p.z > 0;
    }

    // Returns null for a name that is not registered, which the unload test uses to see that the
    // statistics are gone.
    const FrameStat *stat(const QString &name) const
    {
        for (const FrameStat *s : ctx->stats()) {
            if (s->name() == name)
                return s;
        }
        return nullptr;
    }

    IsolatedSettings settings;
    QTemporaryDir assets;
    std::unique_ptr<GLTestContext> gl;
    std::unique_ptr<Game> game;
    RenderContext *ctx = nullptr;
    std::unique_ptr<BatchRecorder> recorder;
    RenderProgram *program = nullptr;
    // Borrowed from the game's zone. The test with heavy models goes on using it after another
    // zone is loaded.
    ZoneObjects *objects = nullptr;
    float objectCount = -1.0f;
    int instancedDraws = 0;
    int instancedBinds = 0;
};

TEST_F(ZoneObjectsRenderTest, UploadPutsTheBakedColoursOnTheGPU)
{
    // One call cannot finish, so the state must still be Loaded and the colour lists must still be
    // there for the later calls to send.
    EXPECT_FALSE(objects->upload()) << "the pack's upload has only started";
    EXPECT_EQ(objects->state(), Loaded);
    EXPECT_FALSE(objects->objects()[0]->colors().isEmpty());
    uploadUntil([this] { return objects->upload(); });
    EXPECT_EQ(objects->state(), Uploaded);
    // Drawing reads the segments only: the lists they were sent from are gone.
    for (const ObjectActor *object : objects->objects())
        EXPECT_TRUE(object->colors().isEmpty());
    EXPECT_EQ(objects->pack()->state(), Uploaded);
    const MeshBuffer *buffer = objects->pack()->buffer();
    EXPECT_NE(buffer->colorBuffer, 0u);
    EXPECT_TRUE(buffer->colors.isEmpty());
    EXPECT_EQ(objects->objects()[0]->colorSegment().count, 4u);
    // The second tree was placed without baked colours, so it takes no room in the colour buffer.
    EXPECT_EQ(objects->objects()[1]->colorSegment().count, 0u);
}

// A model of the tree's square drawn over itself copies times, so that its colours are large.
void addHeavyModel(ObjectArchiveWriter &writer, const QString &name, int copies)
{
    writer.addTexture("heavy.bmp", TextureWriter::solidBmp(4, 4, qRgb(0, 160, 0)));
    ObjectArchiveWriter::Object object;
    object.name = name;
    WldMaterialWriter::Material material;
    material.name = name + "_MDF";
    material.bitmaps = QStringList{"heavy.bmp"};
    object.materials = {material};
    WldGeometryWriter::MeshDef &mesh = object.mesh;
    mesh.scaleShift = 4;
    for (int c = 0; c < copies; c++) {
        // Indices are 16 bits wide. With 16000 copies the last base is 63996 and the highest index
        // 63999, which still fits below 65536.
        const quint16 base = quint16(mesh.vertices.size());
        mesh.vertices += {vec3(-2, -2, 0), vec3(2, -2, 0), vec3(2, 2, 0), vec3(-2, 2, 0)};
        mesh.texCoords += {vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 1)};
        mesh.normals += {vec3(0, 0, 1), vec3(0, 0, 1), vec3(0, 0, 1), vec3(0, 0, 1)};
        mesh.polygonFlags += {0, 0};
        for (quint16 index : {0, 2, 1, 0, 3, 2})
            mesh.indices.append(quint16(base + index));
    }
    // Two triangles a copy make 32000 for the one group, which also has to fit in 16 bits.
    mesh.materialGroups = {{quint16(copies * 2), 0}};
    writer.addObject(object);
}

// Objects whose colours, each their own, fill more than one upload step: the colours reach
// the GPU over several calls, each object's where its segment says.
TEST_F(ZoneObjectsRenderTest, ColoursLargerThanAStepArriveWhereTheSegmentsSay)
{
    game->zone()->unload();
    ZoneArchiveWriter zone = stripZone("heavyzone");
    const int copies = 16000;
    // 64000 colours of 4 bytes for each of 40 objects come to 10,240,000 bytes.
    const uint32_t vertexCount = copies * 4;
    addHeavyModel(zone.objectArchive(), "HEAVY", copies);
    const int objectCount = 40;
    // Each value names its owner: object 3, vertex 5 gives 0xFF030005. Vertex numbers stay below
    // 65536, so no two entries are equal and a colour in the wrong place shows.
    auto colourOf = [](int object, uint32_t vertex) {
        return 0xFF000000u | quint32(object) << 16 | (vertex & 0xFFFFu);
    };
    for (int i = 0; i < objectCount; i++) {
        ZoneArchiveWriter::PlacedObject placed;
        placed.model = "HEAVY";
        // All objects may share one place, since this test reads the buffer and draws nothing.
        placed.location = vec3(5, 5, 1);
        for (uint32_t v = 0; v < vertexCount; v++)
            placed.colors.append(colourOf(i, v));
        zone.addObject(placed);
    }
    ASSERT_TRUE(zone.writeFile(assets.path()));
    ASSERT_TRUE(game->zone()->load(assets.path(), QString("heavyzone")));
    uploadUntil([this] { return objects->upload(); });

    const MeshBuffer *buffer = objects->pack()->buffer();
    // Guards the test itself: if one step could hold all colours, the splitting would not be
    // exercised.
    ASSERT_GT(quint64(buffer->colorBufferSize), quint64(UPLOAD_STEP_BYTES));
    std::vector<uint32_t> onGPU(buffer->colorBufferSize / sizeof(uint32_t));
    glBindBuffer(GL_ARRAY_BUFFER, buffer->colorBuffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(buffer->colorBufferSize), onGPU.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ASSERT_EQ(objects->objects().size(), objectCount);
    for (int i = 0; i < objectCount; i++) {
        SCOPED_TRACE(i);
        const ObjectActor *object = objects->objects()[i];
        ASSERT_EQ(object->colorSegment().count, vertexCount);
        // Checked before the loop below, which reads from the vector without a range check of its
        // own.
        ASSERT_LE(size_t(object->colorStart()) + vertexCount, onGPU.size());
        // Mismatches are counted, so that a misplaced object gives one failure and not up to
        // 64000.
        uint32_t wrong = 0;
        for (uint32_t v = 0; v < vertexCount; v++)
            wrong += onGPU[size_t(object->colorStart()) + v] == colourOf(i, v) ? 0 : 1;
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(ZoneObjectsRenderTest, NothingIsDrawnBeforeTheUpload)
{
    // The objects are loaded and listed as visible, so only the missing upload can keep them from
    // being drawn.
    drawAll();
    EXPECT_TRUE(recorder->batches.isEmpty());
    EXPECT_FALSE(drawn(5, 5));
}

TEST_F(ZoneObjectsRenderTest, DrawsByPackAndModel)
{
    uploadUntil([this] { return objects->upload(); });
    addGroundSpawn();
    // The recorder sees the per-object path only; instanced draws go through another program.
    drawPerObject(true);
    // Two trees and two rocks of the zone pack, one IT63 of the shared pack; the order of the
    // packs and of the models in a pack is free.
    const struct
    {
        const char *name;
        bool lighting;
        QVector<int> batches;
    } cases[] = {
        {"one batch per model without lighting", false, {1, 2, 2}},
        {"one batch per instance with lighting", true, {1, 1, 1, 1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        game->setFlag(Lighting, c.lighting);
        drawAll();
        QVector<int> batches = recorder->batches;
        // Sorting removes the free order of packs and models before the comparison.
        std::sort(batches.begin(), batches.end());
        EXPECT_EQ(batches, c.batches);
        // With lighting every batch is given colour segments, even for objects that have no baked
        // colours; without lighting none is.
        EXPECT_EQ(recorder->withColours, QVector<bool>(c.batches.size(), c.lighting));
        // Four placed objects and the ground spawn. The GHOST has no model and is not counted.
        EXPECT_EQ(objectCount, 5.0f);
        EXPECT_NE(stat("Objects CPU (ms)"), nullptr);
        // Each object where it was placed; the turned one reaches from y = 1 to 9.
        for (int x : {5, 10, 15, 25}) {
            SCOPED_TRACE(x);
            EXPECT_TRUE(drawn(x, 5));
        }
        // Scaled to a length of 8 and then turned, the second tree covers y = 8, while the first
        // ends at y = 7. At x = 20 lies the gap between that tree, which ends at 17, and the rock,
        // which starts at 23.
        EXPECT_TRUE(drawn(15, 8));
        EXPECT_FALSE(drawn(5, 8));
        EXPECT_FALSE(drawn(20, 5));
    }
}

TEST_F(ZoneObjectsRenderTest, InstancedDrawsOneCallPerModelAndPaintsTheSameFrame)
{
    uploadUntil([this] { return objects->upload(); });
    addGroundSpawn();
    // Three models of one material each; the object of the rock without colours reads none.
    const struct
    {
        const char *name;
        bool lighting;
        RenderProgram::LightingMode mode;
    } cases[] = {
        {"textures", false, RenderProgram::NO_LIGHTING},
        {"textures with lighting", true, RenderProgram::NO_LIGHTING},
        {"the meshes' own colours", false, RenderProgram::DEBUG_VERTEX_COLOR},
        {"baked colours", true, RenderProgram::DEBUG_VERTEX_COLOR},
        {"baked alpha", true, RenderProgram::DEBUG_TEX_FACTOR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        game->setFlag(Lighting, c.lighting);
        ctx->setCurrentProgram(program);
        // The mode is set on the per-object program alone, yet the instanced frame has to match it
        // too.
        program->setLightingMode(c.mode);
        drawPerObject(true);
        drawAll();
        const QVector<uchar> perObject = frame();
        EXPECT_EQ(instancedDraws, 0);
        drawPerObject(false);
        drawAll();
        // Comparing the joined text with an empty string makes a failure list the differing
        // pixels.
        EXPECT_EQ(differences(frame(), perObject).join("; ").toStdString(), "");
        EXPECT_TRUE(recorder->batches.isEmpty()) << "the per-object path stays unused";
        // One call each for the tree, the rock and IT63, covering 2, 2 and 1 instances.
        EXPECT_EQ(instancedDraws, 3);
        EXPECT_EQ(instancedBinds, 3);
        EXPECT_EQ(objectCount, 5.0f);
        EXPECT_TRUE(drawn(5, 5)) << "the tree, which has colours in every mode";
    }
}

TEST_F(ZoneObjectsRenderTest, LightingShowsTheBakedColours)
{
    uploadUntil([this] { return objects->upload(); });
    program->setLightingMode(RenderProgram::DEBUG_VERTEX_COLOR);
    const struct
    {
        const char *name;
        bool lighting;
        vec3 colour;
    } cases[] = {
        {"baked colours", true, vec3(0, 255, 0)},
        {"the mesh's own colours", false, vec3(255, 255, 255)},
    };
    // Both paths are checked against fixed colours, since two frames that are wrong in the same
    // way would pass a comparison with each other.
    for (bool perObject : {true, false}) {
        drawPerObject(perObject);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(perObject ? "per object" : "instanced");
            game->setFlag(Lighting, c.lighting);
            drawAll();
            // The centre of the first tree, which was baked green.
            const vec3 p = pixel(5, 5);
            EXPECT_NEAR(p.x, c.colour.x, 2);
            EXPECT_NEAR(p.y, c.colour.y, 2);
            EXPECT_NEAR(p.z, c.colour.z, 2);
        }
    }
    program->setLightingMode(RenderProgram::NO_LIGHTING);
}

TEST_F(ZoneObjectsRenderTest, HeldItemsUploadTheirSharedPackWhenDrawn)
{
    ASSERT_TRUE(ObjectAssets::writeEquipment(assets.path()));
    ObjectPack *equipment = game->packs()->loadObjects(QDir(assets.path()).filePath("gequip.s3d"));
    ASSERT_NE(equipment, nullptr);
    // The caller owns the actor that createEquip() returns, and it is not among the zone's placed
    // objects.
    std::unique_ptr<ObjectActor> item(objects->createEquip(15));
    ASSERT_NE(item, nullptr);
    item->setLocation(vec3(10, 5, 1));
    item->update();

    testing::internal::CaptureStderr();
    for (int i = 0; i < 100000 && equipment->state() != Uploaded; i++) {
        // Nothing here calls the pack's upload: drawing the item, frame after frame, has to drive
        // it to the end.
        draw({item.get()});
        QThread::yieldCurrentThread();
    }
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(equipment->state(), Uploaded);
    // The loop's last draw may only have completed the upload, so one more frame is drawn before
    // the pixel is read.
    draw({item.get()});
    EXPECT_TRUE(drawn(10, 5));
}

TEST_F(ZoneObjectsRenderTest, UnloadReleasesTheStatistics)
{
    uploadUntil([this] { return objects->upload(); });
    drawAll();
    EXPECT_NE(stat("Objects"), nullptr);
    // The statistics belong to the loaded zone, so unloading must take them out of the render
    // context, which lives on.
    game->zone()->unload();
    EXPECT_EQ(stat("Objects"), nullptr);
    EXPECT_EQ(stat("Objects CPU (ms)"), nullptr);
}

// The player stands at x = -5 looking along +x; only the object far behind and above it is
// outside the view.
class ZoneVisibleObjectsTest : public ZoneObjectsRenderTest
{
protected:
    void SetUp() override
    {
        ZoneObjectsRenderTest::SetUp();
        // A skip or a fatal failure in the base SetUp() returns from that function only. Without
        // this check the code below would run on a game that may not have been created.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Without gravity the update leaves the player at the given position, so the view is known
        // exactly.
        game->setFlag(PlayerGravity, false);
        SpawnInfo player;
        player.name = "Tester";
        player.spawnID = 7;
        player.state.position = vec3(-5, 5, 1);
        game->zone()->actors()->spawnPlayer(player);
        game->zone()->playerEntry();
    }

    // Runs one zone update of a sixtieth of a second, which rebuilds the visible list, and returns
    // a copy of that list.
    QVector<ObjectActor *> visibleAfterFrame()
    {
        GameUpdate frame;
        frame.currentTime = 1.0;
        frame.sinceLastUpdate = 1.0 / 60;
        game->zone()->update(frame);
        return objects->visibleObjects();
    }
};

TEST_F(ZoneVisibleObjectsTest, CullingKeepsTheObjectsInTheView)
{
    const QVector<ObjectActor *> placed = objects->objects();
    const struct
    {
        const char *name;
        bool cull;
        QVector<ObjectActor *> visible;
    } cases[] = {
        {"culling", true, {placed[0], placed[1], placed[2]}},
        {"no culling", false, {placed[0], placed[1], placed[2], placed[3]}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        game->setFlag(CullObjects, c.cull);
        const QVector<ObjectActor *> visible = visibleAfterFrame();
        // Equal sizes, together with each expected object found exactly once, prove the same set
        // whatever its order.
        EXPECT_EQ(visible.size(), c.visible.size());
        for (ObjectActor *object : c.visible)
            EXPECT_EQ(visible.count(object), 1);
    }
}

TEST_F(ZoneVisibleObjectsTest, TurningAroundHidesTheObjects)
{
    // Facing -x puts the objects at x = 5 to 25 behind the player. The rock at (-40, 5, 60) is now
    // ahead, but 59 units up at a distance of 35, which is too steep for the view.
    game->zone()->player()->move(vec3(-5, 5, 1), 180);
    game->zone()->player()->setHeading(180);
    EXPECT_TRUE(visibleAfterFrame().isEmpty());
}

} // namespace
