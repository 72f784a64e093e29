/*
 * Follows materials from their images to the layers of texture arrays, first on the CPU and then
 * through GL. A TextureUpload is used in a fixed order: prepare() groups the images by size and
 * numbers the layers, run() packs the pixels, uploadStep() sends them until it returns true, and
 * release() ends the task. MaterialArray is tested as a state machine on top, started by
 * uploadArray(), moved on by checkUpload() and reset by clear(). MaterialMap turns slots into the
 * entries that select a layer.
 */
#include "render/Material.h"
#include "DDSBuilder.h"
#include "RenderFixture.h"
#include "render/MaterialArray.h"
#include "render/MaterialMap.h"
#include "render/TextureUpload.h"

#include <GL/glew.h>

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace {

TEST(MaterialMapTest, MapsAndOffsetsSlots)
{
    MaterialMap map;
    map.resize(2);
    map.setMappingAt(0, 7);
    map.setMappingAt(1, 9);
    map.setOffsetAt(1, 3);
    // Growing keeps the slots already set and lets each new one map to itself with offset 0, hence
    // the 2 and 3 expected below.
    map.resize(4);
    EXPECT_EQ(map.count(), 4u);
    const unsigned mappings[4] = {7, 9, 2, 3};
    const unsigned offsets[4] = {0, 3, 0, 0};
    for (unsigned i = 0; i < 4; i++) {
        EXPECT_EQ(map.mappings()[i], mappings[i]);
        EXPECT_EQ(map.offsets()[i], offsets[i]);
    }
    // A slot beyond the count behaves like an unset one: it maps to itself with no offset.
    EXPECT_EQ(map.mappingAt(40), 40u);
    EXPECT_EQ(map.offsetAt(40), 0u);
    // The copy has to keep its values when the original is cleared.
    MaterialMap copy = map;
    map.clear();
    EXPECT_EQ(map.count(), 0u);
    EXPECT_EQ(copy.mappingAt(1), 9u);
}

// The packing of a task without GL: layer sizes, levels, repetition, row order, channels.
class TextureUploadTest : public ::testing::Test
{
protected:
    // The list may hold null entries, for which delete does nothing.
    void TearDown() override { qDeleteAll(m_materials); }

    // The fixture takes ownership. The order of the calls is the order in which prepare() sees the
    // materials, and so decides the layer numbers.
    Material *add(Material *material)
    {
        m_materials.append(material);
        return material;
    }

    QVector<Material *> m_materials;
};

TEST_F(TextureUploadTest, ImagesGroupBySizeAndOversizedOnesScaleDown)
{
    add(makeMaterial({solidImage(256, 256, qRgb(1, 2, 3))}));
    QImage small(64, 64, QImage::Format_ARGB32);
    small.fill(qRgb(10, 20, 30));
    small.setPixel(0, 0, qRgb(200, 0, 0)); // top left
    Material *first = add(makeMaterial({small}));
    Material *used = add(makeMaterial({solidImage(512, 512, qRgb(0, 0, 0))}));
    // A nonzero texture marks the material as already uploaded. The number is never used with GL,
    // since this test has no context.
    used->setTexture(77);
    used->setSubTexture(5);
    add(nullptr);
    // Frames of one material stay together, the odd-sized one scaled to the first's size.
    Material *animated =
        add(makeMaterial({solidImage(64, 64, qRgb(0, 0, 9)), solidImage(32, 32, qRgb(0, 9, 0))}));
    Material *wide = add(makeMaterial({solidImage(4096, 16, qRgb(7, 8, 9))}));

    TextureUpload task(false);
    task.prepare(m_materials);
    // One layer each for the 256 and the single 64 image, two for the frames and one for the wide
    // image make 5.
    EXPECT_EQ(task.layerCount(), 5) << "a material with a texture adds no layers";
    EXPECT_EQ(task.materials().size(), 5);
    EXPECT_EQ(used->subTexture(), 5u) << "and keeps its layer";
    EXPECT_EQ(used->subTextureCount(), 0u);
    // Layers are numbered from 1 within their own array. In the 64 x 64 array the single image is
    // layer 1 and the two frames are 2 and 3; the wide image starts again at 1.
    EXPECT_EQ(first->subTexture(), 1u);
    EXPECT_EQ(animated->subTexture(), 2u);
    EXPECT_EQ(animated->subTextureCount(), 2u);
    EXPECT_EQ(wide->subTexture(), 1u);

    struct Expected
    {
        int width, height, layers, maxLevel;
    };
    // Groups stand in the order in which their sizes first appear. The last level is the one where
    // the longer side reaches 1: 2048 is 2 to the power of 11, so that array ends at level 11. The
    // wide image is halved on both sides, from 4096 x 16 to 2048 x 8.
    const Expected expected[3] = {{256, 256, 1, 8}, {64, 64, 3, 6}, {2048, 8, 1, 11}};
    ASSERT_EQ(task.groups().size(), 3);
    // Runs on across the groups, so the check proves that levels and arrays lie back to back
    // without gaps.
    size_t offset = 0;
    for (int g = 0; g < 3; g++) {
        SCOPED_TRACE(g);
        const TextureUpload::Group &group = task.groups()[g];
        EXPECT_EQ(group.width, expected[g].width);
        EXPECT_EQ(group.height, expected[g].height);
        EXPECT_EQ(group.layers.size(), expected[g].layers);
        ASSERT_EQ(group.maxLevel, expected[g].maxLevel);
        for (int i = 0; i <= group.maxLevel; i++) {
            // The shorter side stops at 1 while the longer one goes on shrinking: at level 4 the
            // wide array is 128 x 1, where 8 >> 4 alone would give 0.
            EXPECT_EQ(group.levelWidths[i], std::max(1, expected[g].width >> i));
            EXPECT_EQ(group.levelHeights[i], std::max(1, expected[g].height >> i));
            EXPECT_EQ(group.levelOffsets[i], offset);
            EXPECT_EQ(group.levelSizes[i], size_t(group.levelWidths[i]) *
                                               size_t(group.levelHeights[i]) *
                                               size_t(expected[g].layers) * 4);
            offset += group.levelSizes[i];
        }
    }
    EXPECT_EQ(task.pixelsSize(), offset) << "memory follows the images, not the largest one";
    EXPECT_EQ(task.maxWidth(), 2048);
    // The task holds the only copy of the images it packs, which are not drawn from again.
    for (const Material *material : {first, animated, wide})
        EXPECT_TRUE(material->images().isEmpty());
    EXPECT_EQ(used->images().size(), 1) << "a material with a texture keeps its images";

    // Runs on this thread rather than in a pool, so the pixels can be read as soon as it returns.
    task.run();
    ASSERT_TRUE(task.isFinished());
    const TextureUpload::Group &group = task.groups()[1];
    // Within a level the layers follow each other whole. For layer 2 at (63, 63) of the 64 x 64
    // array the index is 2 * 4096 + 63 * 64 + 63 = 12287, the last of its 3 * 4096 texels.
    auto at = [&](const TextureUpload::Group &g, int level, int layer, int x, int y) {
        const uint8_t *p = task.pixels() + g.levelOffsets[level] +
                           (size_t(layer) * g.levelWidths[level] * g.levelHeights[level] +
                            size_t(y) * g.levelWidths[level] + x) *
                               4;
        return Rgba({p[0], p[1], p[2], p[3]});
    };
    // Bottom row first: the image's top-left pixel lands in the layer's last row.
    EXPECT_EQ(at(group, 0, 0, 0, 63), Rgba({0, 0, 200, 255}));
    // Blue comes first in memory, so qRgb(10, 20, 30) reads back as 30, 20, 10.
    EXPECT_EQ(at(group, 0, 0, 1, 0), Rgba({30, 20, 10, 255}));
    EXPECT_EQ(at(group, 0, 2, 63, 63), Rgba({0, 9, 0, 255})) << "the scaled second frame";
    // Layer index 1 is the first animation frame, whose blue of 9 survives the averaging down
    // because the frame has one colour.
    EXPECT_EQ(at(group, 6, 1, 0, 0), Rgba({9, 0, 0, 255})) << "the 1 x 1 level";
    EXPECT_EQ(at(task.groups()[2], 0, 0, 2047, 7), Rgba({9, 8, 7, 255}));
    EXPECT_EQ(at(task.groups()[2], 11, 0, 0, 0), Rgba({9, 8, 7, 255}));
}

TEST_F(TextureUploadTest, ArraysSplitAtTheDriversLayerLimit)
{
    for (int i = 0; i < 3; i++)
        add(makeMaterial({solidImage(8, 8, qRgb(i, 0, 0))}));
    // Two frames do not fit beside the third material: they open another array.
    Material *animated =
        add(makeMaterial({solidImage(8, 8, qRgb(0, 1, 0)), solidImage(8, 8, qRgb(0, 2, 0))}));
    TextureUpload task(false);
    // The third argument lowers the layer limit to 3, which the three single images use up.
    task.prepare(m_materials, TextureUpload::MAX_LAYER_SIZE, 3);
    ASSERT_EQ(task.groups().size(), 2);
    EXPECT_EQ(task.groups()[0].layers.size(), 3);
    EXPECT_EQ(task.groups()[1].layers.size(), 2);
    // Numbering starts again at 1 in the second array.
    EXPECT_EQ(animated->subTexture(), 1u);
    EXPECT_EQ(animated->subTextureCount(), 2u);
}

TEST(TextureUploadLayerTest, OversizedImagesKeepTheirShapeWithinTheBound)
{
    struct Case
    {
        QSize image, layer;
    };
    // Both sides shrink by the same factor, are rounded down and never fall below 1. For 100 x
    // 4100 the factor is 2048 / 4100, which turns 100 into 49.95 and so 49; 16384 x 4 is divided
    // by 8, and the resulting 0.5 becomes 1.
    const Case cases[] = {
        {{64, 32}, {64, 32}},    {{2048, 2048}, {2048, 2048}}, {{8192, 8192}, {2048, 2048}},
        {{16384, 4}, {2048, 1}}, {{100, 4100}, {49, 2048}},    {{0, 0}, {1, 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextureUpload::layerSize(c.image), c.layer)
            << c.image.width() << " x " << c.image.height();
}

TEST_F(TextureUploadTest, DDSLayersKeepTheirRowsAndGetArrayByteOrder)
{
    // Red on the top row of blocks, blue on the bottom one.
    const int codes[16] = {};
    QByteArray file =
        dds::file(4, 8, "DXT1",
                  dds::colourBlock(dds::rgb565(31, 0, 0), dds::rgb565(31, 0, 0), codes) +
                      dds::colourBlock(dds::rgb565(0, 0, 31), dds::rgb565(0, 0, 31), codes));
    // The source flag matters: a DDS image keeps its first row first, while the other images in
    // this test are turned upside down.
    add(makeMaterial({decodedTexture(file)}, true, Material::FromDDS));
    QVector<QRgb> palette = {qRgb(0, 255, 0), qRgb(1, 2, 3)};
    QImage indexed(4, 8, QImage::Format_Indexed8);
    indexed.setColorTable(palette);
    indexed.fill(0);
    indexed.setPixel(0, 0, 1);
    indexed.scanLine(0)[1] = 9; // beyond the table
    add(makeMaterial({indexed}));
    // The pixels are left unset on purpose of the check below: the format is not supported, so
    // none of them may reach the layer.
    add(makeMaterial({QImage(4, 8, QImage::Format_RGB16)}));

    TextureUpload task(false);
    task.prepare(m_materials);
    task.run();
    ASSERT_EQ(task.groups().size(), 1) << "one size, one array";
    auto at = [&](int layer, int x, int y) {
        // One layer is 4 * 8 = 32 texels, and the only group's level 0 starts at the beginning of
        // the buffer.
        const uint8_t *p = task.pixels() + (size_t(layer) * 32 + y * 4 + x) * 4;
        return Rgba({p[0], p[1], p[2], p[3]});
    };
    // Blue, green, red, alpha in memory for every layer.
    EXPECT_EQ(at(0, 0, 0), Rgba({0, 0, 255, 255}));
    EXPECT_EQ(at(0, 3, 7), Rgba({255, 0, 0, 255}));
    // Row 7 is the image's row 0 after the flip, where palette entry 1 was set.
    EXPECT_EQ(at(1, 0, 7), Rgba({3, 2, 1, 255}));
    // Index 9 lies past the two-colour table and becomes transparent black instead of reading
    // beyond it.
    EXPECT_EQ(at(1, 1, 7), Rgba({0, 0, 0, 0}));
    EXPECT_EQ(at(1, 0, 0), Rgba({0, 255, 0, 255}));
    EXPECT_EQ(at(2, 2, 2), Rgba({0, 0, 0, 0})) << "an unsupported format leaves its layer zero";
}

TEST(MaterialArrayTest, SlotTableAndArrayInfo)
{
    MaterialArray array;
    array.setMaterial(0, makeMaterial({solidImage(256, 256, 0)}));
    // Setting slot 3 grows the table to four, with null in slots 1 and 2. Reading past the end
    // gives null too.
    array.setMaterial(3, makeMaterial({solidImage(64, 64, 0), solidImage(64, 64, 0)}));
    EXPECT_EQ(array.materials().size(), 4);
    EXPECT_EQ(array.material(1), nullptr);
    EXPECT_EQ(array.material(99), nullptr);

    array.setMaterial(4, makeMaterial({solidImage(4096, 8, 0)}));
    int maxWidth = 0, maxHeight = 0;
    uint64_t arrayBytes = 0, imageBytes = 0;
    array.textureArrayInfo(maxWidth, maxHeight, arrayBytes, imageBytes);
    // The two maxima are taken separately: the width comes from the scaled wide image, the height
    // from the square one.
    EXPECT_EQ(maxWidth, 2048);
    EXPECT_EQ(maxHeight, 256);
    // Only level 0 is counted. The arrays need 262144 + 32768 + 32768 = 327680 bytes; the images
    // come to 425984, because the wide one counts there at its full 4096 x 8.
    EXPECT_EQ(arrayBytes, 256u * 256u * 4u + 2u * 64u * 64u * 4u + 2048u * 4u * 4u);
    EXPECT_EQ(imageBytes, 256u * 256u * 4u + 2u * 64u * 64u * 4u + 4096u * 8u * 4u);

    // Layers hold their images whole: nothing is scaled.
    MaterialMap map;
    map.resize(3);
    map.setMappingAt(1, 3);
    map.setOffsetAt(1, 1);
    vec3 entries[4];
    map.fillTextureMap(&array, entries, 4);
    EXPECT_EQ(entries[1].x, 1.0f);
    array.material(3)->setSubTexture(2);
    array.material(0)->setSubTexture(1);
    map.fillTextureMap(nullptr, entries, 4);
    // Slot 2 was never mapped and stands for itself, so the entry is 2 plus an offset of 0. The
    // layers set on the materials play no part without an array.
    EXPECT_EQ(entries[2].z, 2.0f) << "without an array the index is the layer";
}

using MaterialArrayGLTest = RenderFixture;

TEST_F(MaterialArrayGLTest, UploadRunsFromIdleToCompleteWithAndWithoutFence)
{
    for (bool useFence : {false, true}) {
        SCOPED_TRACE(useFence ? "with fence" : "without fence");
        MaterialArray array;
        array.setMaterial(0, makeMaterial({solidImage(256, 256, qRgb(1, 2, 3))}));
        array.setMaterial(1, makeMaterial({solidImage(64, 64, qRgb(4, 5, 6))}));
        EXPECT_EQ(array.state(), UploadIdle);
        array.uploadArray(m_ctx.get(), useFence);
        EXPECT_EQ(array.state(), UploadDecoding);
        UploadState state = UploadDecoding;
        bool waited = false;
        // Nothing advances by itself on the GL side: checkUpload() has to be called until the
        // state leaves decoding, and yielding gives the worker thread a chance to finish.
        while ((state = array.checkUpload(m_ctx.get())) == UploadDecoding)
            QThread::yieldCurrentThread();
        while (state == UploadWaiting) {
            waited = true;
            EXPECT_TRUE(useFence);
            // Makes the driver complete all earlier commands, so the next check should find the
            // fence passed.
            glFinish();
            state = array.checkUpload(m_ctx.get());
        }
        EXPECT_EQ(state, UploadComplete);
        // With a fence the waiting state may still be skipped, when the GPU is done before the
        // first look; without one it must not occur.
        EXPECT_TRUE(useFence || !waited);
        const unsigned texture = array.material(0)->texture();
        EXPECT_NE(texture, 0u);
        const unsigned smallTexture = array.material(1)->texture();
        EXPECT_NE(smallTexture, 0u);
        EXPECT_NE(smallTexture, texture) << "another size, another array";

        // Every level came from the CPU, down to 1 x 1.
        glBindTexture(GL_TEXTURE_2D_ARRAY, smallTexture);
        GLint maxLevel = 0, width = 0, layers = 0;
        glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, &maxLevel);
        glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 6, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &layers);
        // 64 halves to 1 in six steps, so level 6 is the last and its single layer is just the
        // four bytes read below.
        EXPECT_EQ(maxLevel, 6);
        EXPECT_EQ(width, 1);
        EXPECT_EQ(layers, 1);
        QVector<uint8_t> level(4);
        glGetTexImage(GL_TEXTURE_2D_ARRAY, 6, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        // Read back as RGBA the colour is in its usual order, which shows that the upload told GL
        // about the blue-first packing.
        EXPECT_EQ(Rgba({level[0], level[1], level[2], level[3]}), Rgba({4, 5, 6, 255}));
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);

        MaterialMap map;
        map.resize(2);
        map.setOffsetAt(1, 5);
        vec3 entries[2];
        map.fillTextureMap(&array, entries, 2);
        EXPECT_EQ(entries[1].x, 1.0f);
        EXPECT_EQ(entries[1].y, 1.0f);
        // The third component is the layer plus the slot's offset. Material 1 is the first layer
        // of its own array, so 1 + 5 = 6.
        EXPECT_EQ(entries[1].z, 1.0f + 5.0f);

        array.uploadArray(m_ctx.get(), useFence);
        EXPECT_EQ(array.state(), UploadComplete) << "only an idle array starts an upload";
        array.clear(m_ctx.get());
        EXPECT_EQ(array.state(), UploadIdle);
        // The names were read before clear(), which drops the materials that held them.
        EXPECT_FALSE(glIsTexture(texture));
        EXPECT_FALSE(glIsTexture(smallTexture));
    }
}

TEST_F(MaterialArrayGLTest, AnOversizedImageLeavesTheOthersMemoryAlone)
{
    MaterialArray array;
    for (unsigned i = 0; i < 10; i++)
        array.setMaterial(i, makeMaterial({solidImage(16, 16, qRgb(int(i) * 20, 0, 0))}));
    // Above the layer bound: scaled down, and alone in its array.
    array.setMaterial(10, makeMaterial({solidImage(4096, 1024, qRgb(0, 0, 255))}));
    completeUpload(array);

    // Returns the bytes of level 0 only; width and layer count come back through the references.
    auto textureBytes = [](unsigned texture, int &width, int &layers) {
        glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
        int height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &layers);
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        return uint64_t(width) * uint64_t(height) * uint64_t(layers) * 4;
    };
    const unsigned small = array.material(0)->texture();
    const unsigned large = array.material(10)->texture();
    ASSERT_NE(small, 0u);
    ASSERT_NE(large, 0u);
    ASSERT_NE(small, large);
    for (unsigned i = 1; i < 10; i++)
        EXPECT_EQ(array.material(i)->texture(), small);
    int width = 0, layers = 0;
    // The ten small images take 10240 bytes. Sharing one array with the large image would need
    // eleven layers of 2048 x 512, about 46 million bytes.
    EXPECT_EQ(textureBytes(small, width, layers), 16u * 16u * 10u * 4u);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(layers, 10);
    // 4096 x 1024 is halved to fit the bound of 2048, which makes 2048 x 512 in a single layer.
    EXPECT_EQ(textureBytes(large, width, layers), 2048u * 512u * 4u);
    EXPECT_EQ(width, 2048);
    array.clear(m_ctx.get());
}

// Holds every thread of the global pool until released.
class PoolBlocker : public QRunnable
{
public:
    explicit PoolBlocker(QSemaphore &started, QSemaphore &release)
        : m_started(started), m_release(release)
    {}
    void run() override
    {
        // Tells the test that the thread is now taken, before blocking on the second semaphore.
        m_started.release();
        m_release.acquire();
    }

private:
    QSemaphore &m_started;
    QSemaphore &m_release;
};

// A small budget sends one whole layer, every level of it, per step.
TEST_F(MaterialArrayGLTest, UploadStepsSendWholeLayers)
{
    QVector<Material *> materials;
    const QRgb colours[3] = {qRgb(10, 0, 0), qRgb(0, 20, 0), qRgb(0, 0, 30)};
    for (QRgb colour : colours)
        materials.append(makeMaterial({solidImage(64, 64, colour)}));
    TextureUpload task(false);
    task.prepare(materials);
    task.run();
    // The call that returns true is not counted by the loop body, so counting starts at 1: false,
    // false, true gives 3. The bound ends the loop with 4 if the upload never completes.
    int steps = 1;
    while (!task.uploadStep(m_ctx.get(), 1) && steps <= 3)
        steps++;
    EXPECT_EQ(steps, 3);
    ASSERT_NE(task.texture(), 0u);
    // The driver has the layers: the pages of the task's copy went back to the system.
    const size_t firstLevel = task.groups()[0].levelSizes[0];
    // All 64 * 64 * 3 * 4 = 49152 bytes of level 0 must read as zero. Each texel had an alpha of
    // 255, so leftover pixels could not pass.
    EXPECT_EQ(std::count(task.pixels(), task.pixels() + firstLevel, uint8_t(0)),
              std::ptrdiff_t(firstLevel));
    glBindTexture(GL_TEXTURE_2D_ARRAY, task.texture());
    for (int level : {0, 6}) {
        SCOPED_TRACE(level);
        const int side = 64 >> level;
        QVector<uint8_t> pixels(side * side * 3 * 4);
        glGetTexImage(GL_TEXTURE_2D_ARRAY, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (int layer = 0; layer < 3; layer++) {
            // The last texel of the layer's first row: index 63 within a layer at level 0, and the
            // only texel at level 6.
            const uint8_t *p = pixels.constData() + size_t(layer * side * side + side - 1) * 4;
            EXPECT_EQ(Rgba({p[0], p[1], p[2], p[3]}),
                      Rgba({uint8_t(qRed(colours[layer])), uint8_t(qGreen(colours[layer])),
                            uint8_t(qBlue(colours[layer])), 255}))
                << "layer " << layer;
        }
    }
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    // The finished task's texture is freed by the test itself, in contrast to the unfinished one
    // below, which release() deletes.
    m_ctx->freeTexture(task.texture());
    task.release(m_ctx.get());

    // Taken back part-way, the texture goes with the task. The finished task took the images
    // and gave the materials its texture, so the next one gets materials of its own.
    qDeleteAll(materials);
    materials.clear();
    for (QRgb colour : colours)
        materials.append(makeMaterial({solidImage(64, 64, colour)}));
    TextureUpload partial(false);
    partial.prepare(materials);
    partial.run();
    // A budget of 1 byte still sends one whole layer, so one of three is done and the texture
    // exists while the task is incomplete.
    ASSERT_FALSE(partial.uploadStep(m_ctx.get(), 1));
    const unsigned texture = partial.texture();
    ASSERT_TRUE(glIsTexture(texture));
    partial.release(m_ctx.get());
    EXPECT_FALSE(glIsTexture(texture));
    qDeleteAll(materials);
}

TEST_F(MaterialArrayGLTest, ClearDuringDecodingTakesBackOrWaitsForTheTask)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    // The global pool is shared by the whole process, so its limit is remembered and put back
    // after the first part.
    const int threads = pool->maxThreadCount();

    // Queued behind a busy pool: the task is taken back without running.
    {
        QSemaphore started, release;
        pool->setMaxThreadCount(1);
        pool->start(new PoolBlocker(started, release));
        // Waits until the blocker really holds the only thread; from here on the upload task can
        // only queue.
        started.acquire();
        MaterialArray array;
        array.setMaterial(0, makeMaterial({solidImage(64, 64, qRgb(1, 2, 3))}));
        array.uploadArray(m_ctx.get(), false);
        EXPECT_EQ(array.state(), UploadDecoding);
        // Called while the blocker still holds the thread. If clear() waited for the queued task
        // instead of taking it back, the test would hang here, because the release comes later.
        array.clear(m_ctx.get());
        EXPECT_EQ(array.state(), UploadIdle);
        EXPECT_TRUE(array.materials().isEmpty());
        release.release();
        // The blocker uses both semaphores, so it has to be done before they go out of scope.
        pool->waitForDone();
        pool->setMaxThreadCount(threads);
    }

    // Running: clear blocks until run() has returned, then frees the task.
    for (int attempt = 0; attempt < 3; attempt++) {
        MaterialArray array;
        // Eight large images keep run() busy for a while, so that clear() is likely to arrive in
        // the middle of it. The attempts repeat this because the timing varies.
        for (unsigned i = 0; i < 8; i++)
            array.setMaterial(i, makeMaterial({solidImage(1024, 1024, qRgb(int(i), 2, 3))}));
        array.uploadArray(m_ctx.get(), false);
        // Leaves the loop once a pool thread has picked up the task, which separates this case
        // from the queued one above.
        while (pool->activeThreadCount() == 0)
            QThread::yieldCurrentThread();
        array.clear(m_ctx.get());
        EXPECT_EQ(array.state(), UploadIdle);
    }
    pool->waitForDone();
}

} // namespace
