/*
 * Draws quads into a 64 x 64 framebuffer through the render programs and compares the pixels read
 * back, and in one test the counts of draws and texture binds, with values worked out by hand. A
 * typical test fills a MaterialArray, completes its upload, builds a MeshBuffer and draws it
 * between beginFrame and endFrame. Within the frame the material map, fog or lighting mode is set
 * first; beginDrawMesh then makes the mesh pending, drawMesh or drawMeshBatch issues it, and
 * endDrawMesh closes it. The third texture coordinate chooses what a quad shows: a texture layer
 * counted from one, or a slot that a MaterialMap redirects to some material. Textures and buffer
 * objects are given back through the fixture's context at the end of a test body, while that
 * context still exists.
 */
#include "render/RenderProgram.h"
#include "DDSBuilder.h"
#include "RenderFixture.h"
#include "core/animation/BoneTransform.h"
#include "core/math/AABox.h"
#include "core/math/Frustum.h"
#include "render/BufferSegment.h"
#include "render/FogParams.h"
#include "render/MaterialArray.h"
#include "render/MaterialMap.h"
#include "render/MeshBuffer.h"

#include <GL/glew.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace {

// A paletted bitmap written and read back through the image library's BMP codec.
QImage paletteBitmap(int width, int height, const QVector<QRgb> &palette, int (*index)(int, int))
{
    // In an Indexed8 image setPixel takes an index into the colour table, not a colour, so the
    // table is set first and index() must stay below its size.
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(palette);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            image.setPixel(x, y, uint(index(x, y)));
    // The written bytes are read back through a second buffer, which starts at position 0, while
    // the first one is left at the end of what it wrote.
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter(&out, "bmp").write(image);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    return QImageReader(&in, "bmp").read();
}

Rgba rgba(QRgb c)
{
    return {qRed(c), qGreen(c), qBlue(c), qAlpha(c)};
}

// Shares the sequence of one plain frame among the tests. Tests that need a material map, fog, a
// lighting mode or a batch spell the sequence out themselves, because that state has to be set
// between beginFrame and beginDrawMesh.
class RenderProgramTest : public RenderFixture
{
protected:
    // Draws the buffer's material groups in one frame with the given program.
    void drawFrame(RenderProgram *program, MeshBuffer &buffer, MaterialArray &array,
                   const vec4 &clear = vec4(0, 0, 0, 1), const BoneTransform *bones = nullptr,
                   unsigned boneCount = 0)
    {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on to compare
        // whatever pixels the framebuffer holds.
        ASSERT_TRUE(m_ctx->beginFrame(clear));
        m_ctx->setCurrentProgram(program);
        program->beginDrawMesh(&buffer, &array, bones, boneCount);
        program->drawMesh();
        program->endDrawMesh();
        m_ctx->endFrame();
        // Waits until GL has carried out the frame, so that the pixels read afterwards belong to
        // it.
        glFinish();
    }

    RenderProgram *basic() { return m_ctx->programByID(RenderContext::BasicShader); }
};

// Three materials of different sizes and sources share one array: a 64 x 64 gradient, a 16 x 16
// paletted bitmap and an 8 x 8 DDS texture. Each is drawn over the whole screen at one texel per
// pixel, so a sampled pixel can be traced back to one texel.
TEST_F(RenderProgramTest, ImagesOfEachSizeDrawUprightAndMixBitmapsWithDDS)
{
    MaterialArray array;
    QImage gradient(64, 64, QImage::Format_ARGB32);
    // Neighbouring texels differ by 4 in red or green, more than the tolerance of 2, so a picture
    // shifted by a single texel fails. The largest value is 63 * 4 = 252, which still fits a byte.
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            gradient.setPixel(x, y, qRgb(x * 4, y * 4, 100));
    array.setMaterial(0, makeMaterial({gradient}));

    QVector<QRgb> palette;
    for (int i = 0; i < 16; i++)
        palette.append(qRgb(i * 16, 255 - i * 16, 50));
    // Splits the 16 x 16 image into 4 x 4 tiles with a palette index each. The integer division
    // matters: pixel (9, 5) gives 2 + 4 * 1 = 6, which is palette colour (96, 159, 50).
    auto tiles = [](int x, int y) { return x / 4 + 4 * (y / 4); };
    QImage small = paletteBitmap(16, 16, palette, tiles);
    // The material has to receive an indexed image; had the codec returned 32-bit pixels, the
    // palette path would go untested.
    ASSERT_EQ(small.format(), QImage::Format_Indexed8);
    array.setMaterial(1, makeMaterial({small}));

    const QImage red = decodedTexture(dds::solidDXT1(8, 8, dds::rgb565(31, 0, 0)));
    array.setMaterial(2, makeMaterial({red}, true, Material::FromDDS));

    completeUpload(array);
    // The widest of the three images, 64, 16 and 8 pixels, sets this value.
    EXPECT_EQ(array.maxWidth(), 64);
    EXPECT_EQ(array.material(2)->subTexture(), 1u) << "first layer of its own array";

    // Texture coordinates counted in repetitions of each image across the screen.
    const float repetitions[3] = {1, 4, 8};
    // The repetitions are 64 / 64, 64 / 16 and 64 / 8, which keeps every image at one texel per
    // pixel.
    for (unsigned m = 0; m < 3; m++) {
        SCOPED_TRACE(m);
        MeshBuffer buffer;
        addQuad(buffer, 0, 0, SIZE, SIZE, -1, repetitions[m], repetitions[m], 0, m);
        // The quad was added with third coordinate 0, so the call has to come before the draw;
        // tests that skip it pass layer 1 to addQuad themselves.
        buffer.updateTexCoords(&array, buffer.matGroups.constData(), 1, 0, false);
        drawFrame(basic(), buffer, array);
        // Steps of 9 and 7 share no factor with the tile and image sizes, so the samples fall on
        // changing positions within the repetitions. For the paletted image, pixel (9, 10) is
        // texel (9, 15 - 10 = 5), tile 6.
        for (int y = 1; y < SIZE; y += 9) {
            for (int x = 2; x < SIZE; x += 7) {
                // Bitmaps are stored bottom row first, so they show upright.
                Rgba expected = m == 0   ? rgba(gradient.pixel(x, 63 - y))
                                : m == 1 ? rgba(palette[tiles(x % 16, 15 - y % 16)])
                                         : Rgba{255, 0, 0, 255};
                ASSERT_TRUE(colourNear(pixel(x, y), expected)) << "at " << x << ", " << y;
            }
        }
    }
    array.clear(m_ctx.get());
}

// The vertices name a slot instead of a layer, and the MaterialMap decides at draw time which
// material and which of its frames the slot shows. The same buffer therefore serves each case
// without being touched again.
TEST_F(RenderProgramTest, SlotTableScalesAndOffsetsLayers)
{
    // Material 0 is lastToFirst with two frames; material 1 is a quarter-size image.
    MaterialArray array;
    array.setMaterial(0, makeMaterial({solidImage(64, 64, qRgb(0, 255, 0)),
                                       solidImage(64, 64, qRgb(0, 0, 255))}));
    QImage small(16, 16, QImage::Format_ARGB32);
    // Red encodes the column and blue the row in steps of 16, so a probe tells exactly which texel
    // was sampled.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            small.setPixel(x, y, qRgb(x * 16, 0, y * 16));
    array.setMaterial(1, makeMaterial({small}));
    completeUpload(array);

    // Slot 0, with four repetitions of a full-size image across the screen.
    MeshBuffer buffer;
    addQuad(buffer, 0, 0, SIZE, SIZE, -1, 4, 4, 0, 0);
    buffer.updateTexCoords(&array, buffer.matGroups.constData(), 1, 0, true);
    // With the last argument true the coordinates stay in repetitions of a full-size image, here
    // 4, and the third coordinate becomes 1 for slot 0, although the quad was added with 0.
    EXPECT_EQ(buffer.vertices[2].texCoords.x, 4.0f);
    EXPECT_EQ(buffer.vertices[2].texCoords.z, 1.0f);

    // mapping is the material that slot 0 is sent to and offset the frame added to it; probe is
    // the colour expected at pixel (x, y).
    struct Case
    {
        unsigned mapping;
        unsigned offset;
        Rgba probe;
        int x, y;
    };
    // Material 0 is green without an offset and blue with offset 1, its second frame. In the last
    // case pixel (25, 44) lies in a later repetition: 25 - 16 = 9 and 44 - 32 = 12, so texel (9,
    // 15 - 12 = 3) gives (144, 0, 48).
    const Case cases[] = {
        {0, 0, {0, 255, 0, 255}, 10, 10},
        {0, 1, {0, 0, 255, 255}, 10, 10},
        // The small image, in an array of its own, repeats four times across the screen.
        {1, 0, {5 * 16, 0, (15 - 7) * 16, 255}, 5, 7},
        {1, 0, {9 * 16, 0, (15 - 12) * 16, 255}, 16 + 9, 32 + 12},
    };
    RenderProgram *program = basic();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "slot 0 -> " << c.mapping << " + " << c.offset);
        MaterialMap map;
        map.resize(1);
        map.setMappingAt(0, c.mapping);
        map.setOffsetAt(0, c.offset);
        ASSERT_TRUE(m_ctx->beginFrame(vec4(0, 0, 0, 1)));
        // The map is set before beginDrawMesh, as in the other tests that use one.
        program->setMaterialMap(&array, &map);
        program->beginDrawMesh(&buffer, &array, nullptr, 0);
        program->drawMesh();
        program->endDrawMesh();
        m_ctx->endFrame();
        EXPECT_TRUE(colourNear(pixel(c.x, c.y), c.probe));
    }

    // An empty map switches slot mapping off: the third coordinate is then layer + 1 = 1.
    MaterialMap empty;
    ASSERT_TRUE(m_ctx->beginFrame(vec4(0, 0, 0, 1)));
    program->setMaterialMap(&array, &empty);
    program->beginDrawMesh(&buffer, &array, nullptr, 0);
    program->drawMesh();
    program->endDrawMesh();
    m_ctx->endFrame();
    // Layer 0 of this texture is the green first frame. If the map of the last case were still in
    // force, the pixel would show the small image's texel (10, 5), which is (160, 0, 80).
    EXPECT_TRUE(colourNear(pixel(10, 10), {0, 255, 0, 255}));
    array.clear(m_ctx.get());
}

// Meshes drawn one after the other reuse the table the last one left: a shorter map after a
// longer one must bring back the slots that it does not map, and the longer one its own.
TEST_F(RenderProgramTest, ShorterSlotMapLeavesNothingOfTheLongerOneBefore)
{
    // Four colours far apart, so the colour of a cell identifies the material drawn in it.
    const QRgb colours[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    MaterialArray array;
    for (unsigned i = 0; i < 4; i++)
        array.setMaterial(i, makeMaterial({solidImage(4, 4, colours[i])}));
    completeUpload(array);
    // Slots 0 to 2 side by side.
    MeshBuffer buffer;
    // Cells of 20 x 20 pixels start at x = 0, 20 and 40; the group of cell i carries slot i as its
    // material.
    for (unsigned i = 0; i < 3; i++)
        addQuad(buffer, float(i) * 20, 0, float(i) * 20 + 20, 20, -1, 1, 1, 0, i);
    buffer.updateTexCoords(&array, buffer.matGroups.constData(), 3, 0, true);

    // The long map: all three slots go to material 3, which no slot shows by itself, so anything
    // left over from it is seen as yellow.
    MaterialMap allLast;
    allLast.resize(3);
    for (unsigned i = 0; i < 3; i++)
        allLast.setMappingAt(i, 3);
    // Only slot 0 is within this map. Slots 1 and 2 lie beyond its end and must show their own
    // materials, giving 1, 1, 2.
    MaterialMap firstToSecond;
    firstToSecond.resize(1);
    firstToSecond.setMappingAt(0, 1);
    // As long as the mesh needs, but with only slot 2 set. Entries that resize adds map to
    // themselves, so slots 0 and 1 stay as they are, giving 0, 1, 0.
    MaterialMap lastToFirst;
    lastToFirst.resize(3);
    lastToFirst.setMappingAt(2, 0);

    struct Case
    {
        MaterialMap *map;
        unsigned drawn[3];
    };
    // The order is the test. A stale entry after the first case would draw slots 1 and 2 in
    // yellow, and one after the fourth would draw slot 2 in red instead of blue. Repeating allLast
    // checks that the short map did not cut the long one down.
    const Case cases[] = {
        {&allLast, {3, 3, 3}},     {&firstToSecond, {1, 1, 2}}, {&allLast, {3, 3, 3}},
        {&lastToFirst, {0, 1, 0}}, {&firstToSecond, {1, 1, 2}},
    };
    RenderProgram *program = basic();
    int step = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(step++);
        ASSERT_TRUE(m_ctx->beginFrame(vec4(0, 0, 0, 1)));
        m_ctx->setCurrentProgram(program);
        program->setMaterialMap(&array, c.map);
        program->beginDrawMesh(&buffer, &array, nullptr, 0);
        program->drawMesh();
        program->endDrawMesh();
        m_ctx->endFrame();
        glFinish();
        // Samples the cell centres at x = 10, 30 and 50.
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(colourNear(pixel(i * 20 + 10, 10), rgba(colours[c.drawn[i]])))
                << "slot " << i;
    }
    // Switches slot mapping off before the array is emptied; the program comes from m_ctx, which
    // outlives the array and the maps declared in this body.
    program->setMaterialMap(nullptr, nullptr);
    array.clear(m_ctx.get());
}

// Colour of material i in the palette of many: distinct for every i below 1000.
QRgb slotColour(unsigned i)
{
    // The decimal digits of i become the three components in steps of 25: slot 319 is (225, 25,
    // 80). The added 5 keeps slot 0 at (0, 0, 5), outside the tolerance of the black background,
    // so a cell that was not drawn is noticed.
    return qRgb(int(i % 10) * 25, int(i / 10 % 10) * 25, int(i / 100) * 25 + 5);
}

// Draws a palette of 320 slots through each of the three shaders, then refills the array and
// redirects two slots. The cells take 20 * 3 = 60 by 16 * 4 = 64 pixels and so fit the
// framebuffer.
TEST_F(RenderProgramTest, EverySlotOfAPaletteOfManyDrawsItsOwnTexture)
{
    // 320 materials: a 20 x 16 grid of cells, 3 x 4 pixels each; slot i draws material i.
    const unsigned count = 320;
    MaterialArray array;
    for (unsigned i = 0; i < count; i++)
        array.setMaterial(i, makeMaterial({solidImage(4, 4, slotColour(i))}));
    completeUpload(array);
    MeshBuffer buffer;
    for (unsigned i = 0; i < count; i++) {
        const float x = float(i % 20) * 3;
        const float y = float(i / 20) * 4;
        addQuad(buffer, x, y, x + 3, y + 4, -1, 1, 1, 0, i);
    }
    // This rewrites the vertices, so it has to run before they are uploaded.
    buffer.updateTexCoords(&array, buffer.matGroups.constData(), count, 0, true);
    buffer.upload(m_ctx.get());
    // No entry is set, so each slot maps to the material of its own number.
    MaterialMap identity;
    identity.resize(count);
    // One bone that moves nothing lets the skinning shaders run with a bone table while the cells
    // stay where the probes expect them.
    const BoneTransform bone = BoneTransform::identity();

    const RenderContext::Shader shaders[3] = {RenderContext::BasicShader,
                                              RenderContext::SkinningUniformShader,
                                              RenderContext::SkinningTextureShader};
    for (RenderContext::Shader shader : shaders) {
        SCOPED_TRACE(shader);
        RenderProgram *program = m_ctx->programByID(shader);
        const bool skinned = shader != RenderContext::BasicShader;
        ASSERT_TRUE(m_ctx->beginFrame(vec4(0, 0, 0, 1)));
        m_ctx->setCurrentProgram(program);
        program->setMaterialMap(&array, &identity);
        program->beginDrawMesh(&buffer, &array, skinned ? &bone : nullptr, skinned ? 1 : 0);
        program->drawMesh();
        program->endDrawMesh();
        // The map is taken off while this program is still in use, before the loop turns to the
        // next shader.
        program->setMaterialMap(nullptr, nullptr);
        m_ctx->endFrame();
        glFinish();
        // The probe lies inside the 3 x 4 cell, away from its neighbours: slot 319 is read at (19
        // * 3 + 1, 15 * 4 + 2) = (58, 62). The ASSERT stops at the first wrong slot instead of
        // reporting hundreds.
        for (unsigned i = 0; i < count; i++) {
            ASSERT_TRUE(
                colourNear(pixel(int(i % 20) * 3 + 1, int(i / 20) * 4 + 2), rgba(slotColour(i))))
                << "slot " << i;
        }
    }

    // A slot beyond the first window mapped to a material of another size, so of another
    // array, and one mapped with a frame offset: both draw the material they map to.
    array.clear(m_ctx.get());
    // The buffer is used again as it is: its coordinates name slots, so they stay valid when the
    // array is filled anew with the same 4 x 4 images.
    for (unsigned i = 0; i < count; i++)
        array.setMaterial(i, makeMaterial({solidImage(4, 4, slotColour(i))}));
    array.setMaterial(count, makeMaterial({solidImage(8, 8, qRgb(255, 255, 0))}));
    // The first frame is nearly black and the second cyan, so a lost frame offset shows at once.
    array.setMaterial(count + 1, makeMaterial({solidImage(4, 4, qRgb(1, 1, 1)),
                                               solidImage(4, 4, qRgb(0, 255, 255))}));
    completeUpload(array);
    MaterialMap map;
    // The map also covers the two added materials, although the mesh only uses slots 0 to 319.
    // Slots other than 300 and 5 keep their own material.
    map.resize(count + 2);
    map.setMappingAt(300, count);
    map.setMappingAt(5, count + 1);
    map.setOffsetAt(5, 1);
    RenderProgram *program = basic();
    ASSERT_TRUE(m_ctx->beginFrame(vec4(0, 0, 0, 1)));
    program->setMaterialMap(&array, &map);
    program->beginDrawMesh(&buffer, &array, nullptr, 0);
    program->drawMesh();
    program->endDrawMesh();
    m_ctx->endFrame();
    // Slot 300 is column 0 of row 15 and slot 5 is column 5 of row 0. Slots 4 and 319 are probed
    // as well, to show that the redirections did not spill over to others.
    EXPECT_TRUE(colourNear(pixel(1, 15 * 4 + 2), {255, 255, 0, 255}));
    EXPECT_TRUE(colourNear(pixel(5 * 3 + 1, 2), {0, 255, 255, 255}));
    EXPECT_TRUE(colourNear(pixel(4 * 3 + 1, 2), rgba(slotColour(4))));
    EXPECT_TRUE(colourNear(pixel(19 * 3 + 1, 15 * 4 + 2), rgba(slotColour(319))));
    // A buffer that was uploaded holds buffer objects, so it is cleared through the context like
    // the array.
    buffer.clear(m_ctx.get());
    array.clear(m_ctx.get());
}

TEST_F(RenderProgramTest, FogBlendsTowardsItsColourWithDistance)
{
    MaterialArray array;
    array.setMaterial(0, makeMaterial({solidImage(4, 4, qRgb(255, 255, 255))}));
    completeUpload(array);

    // The fog share is (depth - 10) / 100, held between 0 and 1. Depth 60 gives 0.5, so white
    // keeps 127.5 of its red and green, rounded to 128; depth 85 gives 0.75 and leaves 64. Depth 5
    // lies before the start and 500 past the end, and density 0 turns the fog off even there.
    struct Case
    {
        float depth;
        float density;
        Rgba expected;
    };
    // Linear fog from 10 to 110 towards blue.
    const Case cases[] = {
        {5, 1, {255, 255, 255, 255}}, {60, 1, {128, 128, 255, 255}},  {85, 1, {64, 64, 255, 255}},
        {500, 1, {0, 0, 255, 255}},   {500, 0, {255, 255, 255, 255}},
    };
    RenderProgram *program = basic();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", density " << c.density);
        MeshBuffer buffer;
        // The view looks along -z, so the depth is negated; 500 is still nearer than the far limit
        // of 1000. The third coordinate 1 is the first layer, given directly.
        addQuad(buffer, 0, 0, SIZE, SIZE, -c.depth, 1, 1, 1, 0);
        FogParams fog;
        fog.start = 10;
        fog.end = 110;
        fog.density = c.density;
        fog.color = vec4(0, 0, 1, 1);
        ASSERT_TRUE(m_ctx->beginFrame(vec4(0, 0, 0, 1)));
        program->setFogParams(fog);
        program->beginDrawMesh(&buffer, &array, nullptr, 0);
        program->drawMesh();
        program->endDrawMesh();
        m_ctx->endFrame();
        EXPECT_TRUE(colourNear(pixel(32, 32), c.expected));
    }
    array.clear(m_ctx.get());
}

TEST_F(RenderProgramTest, TranslucentMaterialsBlendAndClearTexelsAreDiscarded)
{
    struct Case
    {
        const char *name;
        QRgb texel;
        bool opaque;
        Rgba expected; // over a blue background
    };
    // A blended texel counts by its alpha: 128 / 255 of red over blue gives (128, 0, 127), and
    // alpha itself blends to about 128 * 0.5 + 255 * 0.5 = 192. An opaque material writes its
    // texel unchanged, alpha included. The last case is opaque too, so only a discard can leave
    // the blue background there.
    const Case cases[] = {
        {"opaque", qRgba(255, 0, 0, 128), true, {255, 0, 0, 128}},
        {"blended", qRgba(255, 0, 0, 128), false, {128, 0, 127, 192}},
        {"alpha 1/255 is drawn", qRgba(255, 0, 0, 1), false, {1, 0, 254, 255}},
        {"alpha 0 is discarded", qRgba(255, 0, 0, 0), true, {0, 0, 255, 255}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MaterialArray array;
        array.setMaterial(0, makeMaterial({solidImage(4, 4, c.texel)}, c.opaque));
        completeUpload(array);
        MeshBuffer buffer;
        addQuad(buffer, 0, 0, SIZE, SIZE, -1, 1, 1, 1, 0);
        drawFrame(basic(), buffer, array, vec4(0, 0, 1, 1));
        EXPECT_TRUE(colourNear(pixel(20, 20), c.expected));
        array.clear(m_ctx.get());
    }
}

// One quad with a texture colour and a different vertex colour is drawn in each lighting mode; the
// pixel shows which of the two the mode uses.
TEST_F(RenderProgramTest, LightingModesChooseBetweenTextureAndVertexColour)
{
    MaterialArray array;
    array.setMaterial(0, makeMaterial({solidImage(4, 4, qRgb(200, 100, 50))}));
    completeUpload(array);
    MeshBuffer buffer;
    // Vertex colour bytes red 0x20, green 0x40, blue 0x60, alpha 0x80.
    addQuad(buffer, 0, 0, SIZE, SIZE, -60, 1, 1, 1, 0, 0x80604020u);

    struct Case
    {
        RenderProgram::LightingMode mode;
        Rgba expected;
    };
    // The vertex colour mode shows alpha 255, not the vertex's 0x80. For the last mode the vertex
    // alpha 128 becomes grey, and at depth 60 the fog share is (60 - 10) / 100 = 0.5, which leaves
    // 64.
    const Case cases[] = {
        {RenderProgram::NO_LIGHTING, {200, 100, 50, 255}},
        {RenderProgram::BAKED_LIGHTING, {200, 100, 50, 255}},
        {RenderProgram::DEBUG_DIFFUSE, {200, 100, 50, 255}},
        {RenderProgram::DEBUG_VERTEX_COLOR, {0x20, 0x40, 0x60, 255}},
        // The vertex alpha as grey, then fogged half way to black.
        {RenderProgram::DEBUG_TEX_FACTOR, {64, 64, 64, 255}},
    };
    RenderProgram *program = basic();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // A default FogParams leaves the quad unfogged in the other modes. It is set on each pass
        // because the program is the same object throughout the loop.
        FogParams fog;
        if (c.mode == RenderProgram::DEBUG_TEX_FACTOR) {
            fog.start = 10;
            fog.end = 110;
            fog.density = 1;
            fog.color = vec4(0, 0, 0, 1);
        }
        ASSERT_TRUE(m_ctx->beginFrame(vec4(0, 0, 0, 1)));
        program->setLightingMode(c.mode);
        program->setFogParams(fog);
        program->beginDrawMesh(&buffer, &array, nullptr, 0);
        program->drawMesh();
        program->endDrawMesh();
        m_ctx->endFrame();
        EXPECT_TRUE(colourNear(pixel(30, 30), c.expected));
    }
    array.clear(m_ctx.get());
}

// The same bones are applied by the basic program on the CPU and by the two skinning shaders, and
// the three framebuffers must agree byte for byte. The transforms are chosen so that the moved
// corners fall on whole pixels.
TEST_F(RenderProgramTest, SkinningInTheShaderMovesVerticesAsTheCPUPathDoes)
{
    MaterialArray array;
    array.setMaterial(0, makeMaterial({}));
    completeUpload(array);
    // A material without images has no texture; the quads then come out black, which stands out
    // from the white background.
    ASSERT_EQ(array.material(0)->texture(), 0u);

    MeshBuffer buffer;
    // The three quads cover the first bone, the last one of the 256 and an index past the end of
    // the table.
    addQuad(buffer, 2, 2, 10, 6, -1, 1, 1, 0, 0, 0xff000000u, 0);
    addQuad(buffer, 1, 1, 5, 3, -1, 1, 1, 0, 0, 0xff000000u, 255);
    addQuad(buffer, 50, 50, 60, 60, -1, 1, 1, 0, 0, 0xff000000u, 300);
    buffer.upload(m_ctx.get());
    // Bone 0 makes half a turn; the last bone a quarter turn by a quaternion of squared
    // length 2, which also doubles the size: both exact in floating point.
    QVector<BoneTransform> bones(256, BoneTransform::identity());
    // Half a turn maps (x, y) to (40 - x, 40 - y), so the first quad lands on x 30 to 38, y 34 to
    // 38, centred on (34, 36). The other bone maps (x, y) to (20 - 2y, 5 + 2x), so the second quad
    // lands on x 14 to 18, y 7 to 15, centred on (16, 11).
    bones[0] = BoneTransform(vec3(40, 40, 0), vec4(0, 0, 1, 0));
    bones[255] = BoneTransform(vec3(20, 5, 0), vec4(0, 0, 1, 1));

    const RenderContext::Shader shaders[3] = {RenderContext::BasicShader,
                                              RenderContext::SkinningUniformShader,
                                              RenderContext::SkinningTextureShader};
    QVector<uint8_t> images[3];
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(shaders[i]);
        drawFrame(m_ctx->programByID(shaders[i]), buffer, array, vec4(1, 1, 1, 1),
                  bones.constData(), unsigned(bones.size()));
        // Four bytes a pixel; a row of 256 bytes is a multiple of the usual pack alignments, so
        // glReadPixels adds no padding and the size is exact.
        images[i].resize(SIZE * SIZE * 4);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, images[i].data());
        const Rgba black = {0, 0, 0, 255};
        const Rgba white = {255, 255, 255, 255};
        // Each moved quad is checked at its new centre and at its old place, which must be empty:
        // a quad drawn twice or left behind fails.
        EXPECT_TRUE(colourNear(pixel(34, 36), black));
        EXPECT_TRUE(colourNear(pixel(6, 4), white));
        EXPECT_TRUE(colourNear(pixel(16, 11), black));
        EXPECT_TRUE(colourNear(pixel(3, 2), white));
        // A bone index beyond the table keeps the bind pose.
        EXPECT_TRUE(colourNear(pixel(55, 55), black));
    }
    // images[0] comes from the CPU path and is the reference for both shaders.
    EXPECT_EQ(images[1], images[0]);
    EXPECT_EQ(images[2], images[0]);

    // The CPU path restores the bind pose in the vertex buffer object afterwards.
    drawFrame(basic(), buffer, array, vec4(1, 1, 1, 1));
    // Drawn without bones, the first quad is back at x 2 to 10, y 2 to 6.
    EXPECT_TRUE(colourNear(pixel(6, 4), {0, 0, 0, 255}));
    buffer.clear(m_ctx.get());
    array.clear(m_ctx.get());
}

// A buffer object without bones (every vertex has bone 0) is skinned by bone 0 on every path.
TEST_F(RenderProgramTest, VerticesThatAllHaveBoneZeroFollowThatBone)
{
    MaterialArray array;
    array.setMaterial(0, makeMaterial({}));
    completeUpload(array);

    MeshBuffer buffer;
    addQuad(buffer, 2, 2, 10, 6, -1, 1, 1, 0, 0, 0xff000000u, 0);
    buffer.upload(m_ctx.get());
    // The premise of the test: with bone 0 on every vertex the uploaded layout has no bone
    // attribute, so each path must fall back to bone 0 without reading an index.
    ASSERT_FALSE(buffer.vertexLayout.hasBones());
    QVector<BoneTransform> bones(2, BoneTransform::identity());
    // The half turn again moves the quad's centre from (6, 4) to (34, 36); a path that ignored the
    // bones would leave it at (6, 4).
    bones[0] = BoneTransform(vec3(40, 40, 0), vec4(0, 0, 1, 0));
    for (RenderContext::Shader shader :
         {RenderContext::BasicShader, RenderContext::SkinningUniformShader,
          RenderContext::SkinningTextureShader}) {
        SCOPED_TRACE(shader);
        drawFrame(m_ctx->programByID(shader), buffer, array, vec4(1, 1, 1, 1), bones.constData(),
                  unsigned(bones.size()));
        EXPECT_TRUE(colourNear(pixel(34, 36), {0, 0, 0, 255}));
        EXPECT_TRUE(colourNear(pixel(6, 4), {255, 255, 255, 255}));
    }
    drawFrame(basic(), buffer, array, vec4(1, 1, 1, 1));
    EXPECT_TRUE(colourNear(pixel(6, 4), {0, 0, 0, 255}));
    buffer.clear(m_ctx.get());
    array.clear(m_ctx.get());
}

// Counts draws and binds instead of looking at pixels. Groups can be joined when their index
// ranges touch and they use the same texture, even if their materials differ.
TEST_F(RenderProgramTest, BatchesMergeAdjacentGroupsOfOneSharedTexture)
{
    MaterialArray array;
    array.setMaterial(0, makeMaterial({solidImage(4, 4, qRgb(255, 0, 0))}));
    array.setMaterial(1, makeMaterial({solidImage(4, 4, qRgb(0, 255, 0))}));
    array.setMaterial(2, makeMaterial({solidImage(4, 4, qRgb(0, 0, 255))}));
    completeUpload(array);

    MeshBuffer buffer;
    buffer.vertices.resize(3);
    // All indices are 0, so the triangles have no area; only the number of calls matters. 66 is
    // the end of the last group, 60 + 6.
    buffer.indices = QVector<uint32_t>(66, 0);
    // Groups (0, 30), (30, 12) and (60, 6); a group without a material is skipped.
    const unsigned groups[4][3] = {{0, 30, 0}, {30, 12, 1}, {42, 6, 7}, {60, 6, 2}};
    for (const auto &g : groups) {
        MaterialGroup group;
        group.offset = g[0];
        group.count = g[1];
        group.material = g[2];
        buffer.matGroups.append(group);
    }
    const matrix4 matrices[3] = {matrix4::translate(0, 0, -1), matrix4::translate(1, 0, -1),
                                 matrix4::translate(2, 0, -1)};

    RenderProgram *program = basic();
    ASSERT_TRUE(m_ctx->beginFrame(vec4(0, 0, 0, 1)));
    program->beginDrawMesh(&buffer, &array, nullptr, 0);
    program->drawMeshBatch(matrices, nullptr, 3);
    // Groups 0 and 1 touch at index 30 and merge into one range of 42. Material 7 does not exist,
    // and the last group starts at 60, apart from the merged range, so it needs a draw of its own:
    // 2 ranges * 3 instances = 6. The three images share one texture, hence one bind.
    EXPECT_EQ(program->drawCalls(), 6);
    EXPECT_EQ(program->textureBinds(), 1);

    // Another texture for the last group: every group is then drawn on its own.
    MaterialArray other;
    other.setMaterial(0, makeMaterial({solidImage(4, 4, qRgb(9, 9, 9))}));
    completeUpload(other);
    const unsigned shared = array.material(2)->texture();
    // Only the texture number in the material changes; the original is kept in shared to be put
    // back later.
    array.material(2)->setTexture(other.material(0)->texture());
    program->drawMeshBatch(matrices, nullptr, 3);
    // The counters go on within the frame: three drawable groups * 3 instances add 9 draws, and
    // each group now adds a bind.
    EXPECT_EQ(program->drawCalls(), 6 + 9);
    EXPECT_EQ(program->textureBinds(), 1 + 3);
    program->endDrawMesh();
    m_ctx->endFrame();
    // Gives the material its own texture back before the arrays are cleared; otherwise both arrays
    // would name the texture of the other one.
    array.material(2)->setTexture(shared);

    // Without a pending mesh nothing is drawn.
    ASSERT_TRUE(m_ctx->beginFrame(vec4(0, 0, 0, 1)));
    program->drawMesh();
    // Zero also shows that beginFrame starts the counters afresh, since the frame before ended
    // with 15 draws.
    EXPECT_EQ(program->drawCalls(), 0);
    m_ctx->endFrame();
    other.clear(m_ctx.get());
    array.clear(m_ctx.get());
}

TEST_F(RenderProgramTest, BatchInstancesTakeTheirOwnMatricesAndColours)
{
    MaterialArray array;
    array.setMaterial(0, makeMaterial({solidImage(4, 4, qRgb(255, 255, 255))}));
    completeUpload(array);
    MeshBuffer buffer;
    addQuad(buffer, 0, 0, 8, 8, -1, 1, 1, 1, 0);
    // Two sets of colours for the four vertices of one quad, red then green; the low byte is red,
    // as in the vertex colours.
    buffer.colors = {0xff0000ffu, 0xff0000ffu, 0xff0000ffu, 0xff0000ffu,
                     0xff00ff00u, 0xff00ff00u, 0xff00ff00u, 0xff00ff00u};
    buffer.upload(m_ctx.get());
    // The colours get a buffer object of their own, 8 * 4 = 32 bytes, holding more entries than
    // the mesh has vertices so that each instance can read a different part.
    buffer.colorBuffer =
        m_ctx->createBuffer(buffer.colors.constData(), unsigned(buffer.colors.size() * 4));
    buffer.colorBufferSize = unsigned(buffer.colors.size() * 4);
    buffer.clearColors();

    const matrix4 matrices[2] = {matrix4::translate(8, 8, 0), matrix4::translate(40, 40, 0)};
    BufferSegment segments[2];
    // The offset counts elements, not bytes: the second instance starts at colour 4, the first
    // green one. Read as bytes it would start at the second red colour.
    for (uint32_t i = 0; i < 2; i++) {
        segments[i].elementSize = 4;
        segments[i].offset = i * 4;
        segments[i].count = 4;
    }
    RenderProgram *program = basic();
    ASSERT_TRUE(m_ctx->beginFrame(vec4(0, 0, 0, 1)));
    // Shows the vertex colours; the texture is plain white and would hide nothing but tell nothing
    // either.
    program->setLightingMode(RenderProgram::DEBUG_VERTEX_COLOR);
    program->beginDrawMesh(&buffer, &array, nullptr, 0);
    program->drawMeshBatch(matrices, segments, 2);
    program->endDrawMesh();
    m_ctx->endFrame();
    // The matrices move the 8 x 8 quad to 8..16 and 40..48, so (12, 12) and (44, 44) are the
    // centres and (30, 30) lies in the gap.
    EXPECT_TRUE(colourNear(pixel(12, 12), {255, 0, 0, 255}));
    EXPECT_TRUE(colourNear(pixel(44, 44), {0, 255, 0, 255}));
    EXPECT_TRUE(colourNear(pixel(30, 30), {0, 0, 0, 255}));
    // The test created this buffer object itself and frees it itself; freeBuffers takes the
    // address of a list, here of one number.
    unsigned colour = buffer.colorBuffer;
    m_ctx->freeBuffers(&colour, 1);
    buffer.clear(m_ctx.get());
    array.clear(m_ctx.get());
}

TEST_F(RenderProgramTest, DebugBoxAndFrustumAreTranslucentDarkRed)
{
    // A frustum looking down the view axis; its far face is about 8 pixels wide.
    Frustum frustum;
    frustum.setEye(vec3(48, 48, -5));
    frustum.setFocus(vec3(48, 48, -6));
    frustum.setUp(vec3(0, 1, 0));
    frustum.setFarPlane(10);
    frustum.update();

    RenderProgram *program = basic();
    ASSERT_TRUE(m_ctx->beginFrame(vec4(1, 1, 1, 1)));
    // The box covers pixels 10 to 30 in both directions, at depths 20 to 30.
    program->drawBox(AABox(vec3(10, 10, -30), vec3(30, 30, -20)));
    program->drawFrustum(frustum);
    m_ctx->endFrame();
    // One blended layer: red is 0.4 * 102 + 0.6 * 255 = 194 and green 0.4 * 51 + 0.6 * 255 = 173.
    // A second layer from the far side would darken red to about 157, so this also checks that
    // only one side of each shape is drawn.
    EXPECT_TRUE(colourNear(pixel(48, 48), {194, 173, 173, 194}, 3));
    EXPECT_TRUE(colourNear(pixel(48, 56), {255, 255, 255, 255}));
    // 0x66, 0x33, 0x33 at alpha 0x66 over white; alpha blends the same way.
    EXPECT_TRUE(colourNear(pixel(20, 20), {194, 173, 173, 194}, 3));
    EXPECT_TRUE(colourNear(pixel(40, 40), {255, 255, 255, 255}));
    EXPECT_TRUE(colourNear(pixel(5, 20), {255, 255, 255, 255}));
}

} // namespace
