/*
 * Checks how the geometry fragments of a WLD file are read: plain fields, references between
 * fragments, fixed-point values, colours and bounding boxes. A test adds fragments to a WldWriter
 * and keeps the ids it gets back, then loads the result through LoadedWld and looks the fragments
 * up by those ids. The round trip and the reference tests write through the kit, whose encoder is
 * then part of what is checked. The tests of stored values build the bytes through RawMesh or
 * WldBody instead, so that an error shared by encoder and reader cannot cancel out.
 */
#include "LoadedWld.h"

#include "core/wld/fragments/BitmapNameFragment.h"
#include "core/wld/fragments/MaterialDefFragment.h"
#include "core/wld/fragments/MaterialPaletteFragment.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "core/wld/fragments/MeshFragment.h"
#include "core/wld/fragments/MeshLightingDefFragment.h"
#include "core/wld/fragments/MeshLightingFragment.h"
#include "core/wld/fragments/SpriteDefFragment.h"
#include "core/wld/fragments/SpriteFragment.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldGeometryWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace {

typedef WldGeometryWriter Kit;

// Compares each component with the small tolerance of EXPECT_FLOAT_EQ. Where the exact bits
// matter, the tests use bitsOf instead.
void expectVec(const vec3 &actual, const vec3 &expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

void expectGroups(const QVector<MeshDefFragment::Group> &actual,
                  const QVector<MeshDefFragment::Group> &expected)
{
    // A failed ASSERT leaves only this helper. That keeps the loop from reading past the shorter
    // list, while the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].count, expected[i].count);
        EXPECT_EQ(actual[i].index, expected[i].index);
    }
}

// Every value is a whole step of its fixed-point format, so it comes back exactly.
Kit::MeshDef sampleMesh(unsigned int palette)
{
    Kit::MeshDef mesh;
    mesh.flags = 0x18003;
    mesh.palette = WldRef::fragment(palette);
    // The three refs cover a name, a fragment index and, with refs[2] left alone, the default,
    // which must come back as neither a fragment nor a name.
    mesh.refs[0] = WldRef::named("SOME_REF");
    mesh.refs[1] = WldRef::fragment(0);
    mesh.center = vec3(10.5f, -20.0f, 3.25f);
    mesh.params[0] = 7;
    mesh.params[1] = 8;
    mesh.params[2] = 9;
    mesh.paramF = 2.5f;
    mesh.size9 = 42;
    // A shift of 3 makes the position step 1/8, so 0.125 is stored as 1 and -2.5 as -20. Texture
    // coordinates have a step of 1/256, which stores 0.5 as 128. A value between two steps would
    // be rounded and fail the comparison.
    mesh.scaleShift = 3;
    mesh.vertices = {vec3(0.125f, -1.0f, 4.0f), vec3(-2.5f, 3.0f, 0.0f), vec3(1.0f, 1.0f, -8.0f)};
    mesh.texCoords = {vec2(0.5f, 1.0f), vec2(-0.25f, 2.0f), vec2(0.0f, 0.0f)};
    mesh.normals = {vec3(1.0f, 0.0f, -1.0f), vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)};
    // The first and last colours have four different bytes each, so exchanged channels would show.
    mesh.colors = {0x80112233u, 0xFF00FF00u, 0x01020304u};
    mesh.polygonFlags = {0x0000, 0x0010};
    mesh.indices = {0, 1, 2, 2, 1, 0};
    // The first numbers in each list add up to the elements of the mesh: 2 + 1 and 3 for the three
    // vertices, 1 + 1 for the two polygons. Keep them in step when vertices or indices are added.
    mesh.vertexPieces = {{2, 0}, {1, 5}};
    mesh.materialGroups = {{1, 1}, {1, 0}};
    mesh.vertexMaterialGroups = {{3, 1}};
    return mesh;
}

TEST(GeometryFragments, RoundTripThroughTheKit)
{
    // Fragments are added from the leaves up, bitmaps first and meshes last, because a reference
    // needs the id that the add call of its target returned.
    WldWriter writer;
    const unsigned int bitmap1 = Kit::addBitmapName(writer, "A_BMP", "tex_a.bmp", 5);
    const unsigned int bitmap2 = Kit::addBitmapName(writer, "B_BMP", "tex_b.dds");
    Kit::SpriteDef spriteDef;
    // This sets both 0x4 and 0x8, the bits that make param and duration part of the stored
    // fragment. With either bit clear, its value would read back as 0.
    spriteDef.flags = 0x0C;
    spriteDef.param = 77;
    spriteDef.duration = 150;
    spriteDef.bitmaps = {WldRef::fragment(bitmap1), WldRef::fragment(bitmap2)};
    const unsigned int spriteDefId = Kit::addSpriteDef(writer, "A_SPRITEDEF", spriteDef);
    const unsigned int spriteId =
        Kit::addSprite(writer, "A_SPRITE", {WldRef::fragment(spriteDefId), 0x50});
    Kit::MaterialDef materialDef;
    materialDef.flags = 2;
    materialDef.renderMode = 0x80000013;
    materialDef.param1 = 0x00FFFFFF;
    materialDef.param2 = 0.75f;
    materialDef.param3 = 1.5f;
    materialDef.sprite = WldRef::fragment(spriteId);
    materialDef.param4 = -3.0f;
    const unsigned int material1 = Kit::addMaterialDef(writer, "A_MDF", materialDef);
    // A second material with default values lets the palette check tell its entries apart and
    // catch a reversed order.
    const unsigned int material2 = Kit::addMaterialDef(writer, "B_MDF", Kit::MaterialDef());
    const unsigned int paletteId = Kit::addMaterialPalette(
        writer, "A_MP", {3, {WldRef::fragment(material1), WldRef::fragment(material2)}});
    const Kit::MeshDef meshDef = sampleMesh(paletteId);
    const unsigned int meshDefId = Kit::addMeshDef(writer, "A_DMSPRITEDEF", meshDef);
    const unsigned int meshId =
        Kit::addMesh(writer, "A_DMSPRITE", {WldRef::fragment(meshDefId), 9});
    Kit::MeshLightingDef lightingDef;
    lightingDef.flags = 1;
    lightingDef.param1 = 2;
    lightingDef.param2 = 3;
    lightingDef.param3 = 4;
    lightingDef.colors = {0x11223344u, 0xAABBCCDDu};
    const unsigned int lightingDefId = Kit::addMeshLightingDef(writer, "A_LDEF", lightingDef);
    const unsigned int lightingId =
        Kit::addMeshLighting(writer, "A_L", {WldRef::fragment(lightingDefId), 6});

    LoadedWld loaded(writer);
    ASSERT_TRUE(loaded.loaded());

    BitmapNameFragment *b1 = loaded.get<BitmapNameFragment>(bitmap1);
    ASSERT_TRUE(b1);
    EXPECT_EQ(b1->name(), "A_BMP");
    EXPECT_EQ(b1->param, 5u);
    EXPECT_EQ(b1->fileName, "tex_a.bmp");

    SpriteDefFragment *sd = loaded.get<SpriteDefFragment>(spriteDefId);
    ASSERT_TRUE(sd);
    EXPECT_EQ(sd->flags, 0x0Cu);
    EXPECT_EQ(sd->param, 77u);
    EXPECT_EQ(sd->duration, 150u);
    ASSERT_EQ(sd->bitmaps.size(), 2);
    // Comparing pointers shows that the reference was resolved to the loaded fragment itself, not
    // to another one with equal fields.
    EXPECT_EQ(sd->bitmaps[0], b1);
    EXPECT_EQ(sd->bitmaps[1]->fileName, "tex_b.dds");

    SpriteFragment *sprite = loaded.get<SpriteFragment>(spriteId);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->def, sd);
    EXPECT_EQ(sprite->flags, 0x50u);

    MaterialDefFragment *m1 = loaded.get<MaterialDefFragment>(material1);
    ASSERT_TRUE(m1);
    EXPECT_EQ(m1->flags, 2u);
    EXPECT_EQ(m1->renderMode, 0x80000013u);
    EXPECT_EQ(m1->param1, 0x00FFFFFFu);
    EXPECT_FLOAT_EQ(m1->param2, 0.75f);
    EXPECT_FLOAT_EQ(m1->param3, 1.5f);
    EXPECT_EQ(m1->sprite, sprite);
    EXPECT_FLOAT_EQ(m1->param4, -3.0f);

    MaterialPaletteFragment *palette = loaded.get<MaterialPaletteFragment>(paletteId);
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->flags, 3u);
    ASSERT_EQ(palette->materials.size(), 2);
    EXPECT_EQ(palette->materials[0], m1);
    EXPECT_EQ(palette->materials[1], loaded.get<MaterialDefFragment>(material2));

    MeshDefFragment *md = loaded.get<MeshDefFragment>(meshDefId);
    ASSERT_TRUE(md);
    EXPECT_EQ(md->flags, meshDef.flags);
    EXPECT_EQ(md->palette, palette);
    // No fragment is called SOME_REF, so the reference resolves to nothing but still keeps the
    // name it was written with.
    EXPECT_EQ(md->refs[0].fragment(), nullptr);
    EXPECT_EQ(md->refs[0].name(), "SOME_REF");
    // Index 0 is a valid target and must not be taken for a missing reference, which is what
    // refs[2] stands for.
    EXPECT_EQ(md->refs[1].fragment(), loaded.fragment(0));
    EXPECT_EQ(md->refs[2].fragment(), nullptr);
    EXPECT_TRUE(md->refs[2].name().isNull());
    expectVec(md->center, meshDef.center);
    EXPECT_EQ(md->params[0], 7u);
    EXPECT_EQ(md->params[1], 8u);
    EXPECT_EQ(md->params[2], 9u);
    EXPECT_FLOAT_EQ(md->paramF, 2.5f);
    // The box is expected to be the least and greatest value of each axis over the three vertices:
    // x from -2.5 to 1, y from -1 to 3 and z from -8 to 4.
    expectVec(md->boundingBox.low, vec3(-2.5f, -1.0f, -8.0f));
    expectVec(md->boundingBox.high, vec3(1.0f, 3.0f, 4.0f));
    EXPECT_EQ(md->size9, 42u);
    // This has to be an ASSERT, because the loop below indexes the expected lists by the loaded
    // count.
    ASSERT_EQ(md->vertexCount(), meshDef.vertices.size());
    for (int i = 0; i < md->vertexCount(); ++i) {
        expectVec(md->vertex(i), meshDef.vertices[i]);
        expectVec(md->normals[i].vector(), meshDef.normals[i]);
        EXPECT_FLOAT_EQ(md->texCoords[i].vector().x, meshDef.texCoords[i].x);
        EXPECT_FLOAT_EQ(md->texCoords[i].vector().y, meshDef.texCoords[i].y);
    }
    EXPECT_EQ(md->texCoords.size(), meshDef.texCoords.size());
    EXPECT_EQ(md->normals.size(), meshDef.normals.size());
    EXPECT_EQ(md->colors, meshDef.colors);
    EXPECT_EQ(md->polygonFlags, meshDef.polygonFlags);
    EXPECT_EQ(md->indices, meshDef.indices);
    expectGroups(md->vertexPieces, meshDef.vertexPieces);
    expectGroups(md->materialGroups, meshDef.materialGroups);
    expectGroups(md->vertexMaterialGroups, meshDef.vertexMaterialGroups);

    MeshFragment *mesh = loaded.get<MeshFragment>(meshId);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->def, md);
    EXPECT_EQ(mesh->flags, 9u);

    MeshLightingDefFragment *ld = loaded.get<MeshLightingDefFragment>(lightingDefId);
    ASSERT_TRUE(ld);
    EXPECT_EQ(ld->flags, 1u);
    EXPECT_EQ(ld->param1, 2u);
    EXPECT_EQ(ld->param2, 3u);
    EXPECT_EQ(ld->param3, 4u);
    EXPECT_EQ(ld->colors, lightingDef.colors);

    MeshLightingFragment *lighting = loaded.get<MeshLightingFragment>(lightingId);
    ASSERT_TRUE(lighting);
    EXPECT_EQ(lighting->def, ld);
    EXPECT_EQ(lighting->flags, 6u);
}

// Runs the four combinations of the bits 0x4 and 0x8. A field whose bit is clear takes no space in
// the fragment and must read as 0.
TEST(GeometryFragments, SpriteDefOptionalFieldsFollowTheFlags)
{
    struct Case
    {
        quint32 flags;
        quint32 param;
        quint32 duration;
    } cases[] = {{0x0, 0, 0}, {0x4, 11, 0}, {0x8, 0, 22}, {0xC, 11, 22}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        WldWriter writer;
        const unsigned int bitmap = Kit::addBitmapName(writer, "", "a.bmp");
        // Raw, so that a reader taking the wrong fields would misread the reference.
        WldBody body(&writer);
        body.u32(c.flags).u32(1);
        // With flags 0x8 only 22 precedes the reference. A reader that expected param regardless
        // would take 22 for it and then the reference for the duration.
        if (c.flags & 0x4) {
            body.u32(11);
        }
        if (c.flags & 0x8) {
            body.u32(22);
        }
        body.ref(bitmap);
        // 0x04 is the fragment type that loads as a SpriteDefFragment. Raw fragments must name
        // their type, which the kit's add functions otherwise supply.
        const unsigned int id = writer.addFragment(0x04, "", body);
        LoadedWld loaded(writer);
        SpriteDefFragment *def = loaded.get<SpriteDefFragment>(id);
        ASSERT_TRUE(def);
        EXPECT_EQ(def->param, c.param);
        EXPECT_EQ(def->duration, c.duration);
        ASSERT_EQ(def->bitmaps.size(), 1);
        EXPECT_EQ(def->bitmaps[0], loaded.get<BitmapNameFragment>(bitmap));
    }
}

// A mesh body written by hand from stored values, independent of the kit's encoder.
struct RawMesh
{
    qint16 shift = 0;
    // Flat lists of stored integers: three in a row make a vertex or a normal, two make a texture
    // coordinate, and four bytes of colors make one colour.
    QVector<qint16> vertices;
    QVector<qint16> texCoords;
    QVector<qint8> normals;
    QByteArray colors;
    // Written unchanged, whatever the vertices are, so a test can store a box that contradicts
    // them.
    float storedBox[6] = {0, 0, 0, 0, 0, 0};

    // Appends the mesh to the writer and returns its fragment id. The values go out in the order
    // the reader takes them, so moving one shifts the meaning of everything after it.
    unsigned int add(WldWriter &writer) const
    {
        WldBody body(&writer);
        // The flags, then the palette and the three other references, none of them set. The next
        // line writes the centre, the three params and paramF as zeros.
        body.u32(0).noRef().noRef().noRef().noRef();
        body.f32(0).f32(0).f32(0).u32(0).u32(0).u32(0).f32(0);
        for (float f : storedBox) {
            body.f32(f);
        }
        // The fragment stores numbers of elements, not of values, hence the divisions. A list
        // whose size is not a whole multiple would leave values over that the reader takes for the
        // start of the next list.
        body.u16(quint16(vertices.size() / 3)).u16(quint16(texCoords.size() / 2));
        body.u16(quint16(normals.size() / 3)).u16(quint16(colors.size() / 4));
        // Five fields that a RawMesh leaves at zero, then the shift, which is the last value
        // before the lists.
        body.u16(0).u16(0).u16(0).u16(0).u16(0).i16(shift);
        for (qint16 v : vertices) {
            body.i16(v);
        }
        for (qint16 t : texCoords) {
            body.i16(t);
        }
        for (qint8 n : normals) {
            body.i8(n);
        }
        body.bytes(colors);
        // 0x36 is the type that loads as a MeshDefFragment.
        return writer.addFragment(0x36, "M", body);
    }
};

TEST(GeometryFragments, MeshFixedPointScaling)
{
    // A stored position is divided by 2 to the power of the shift: at 4, the values 16, -32 and 8
    // give 1, -2 and 0.5, and at 0 they stay as they are. Both 36 and -28 are 4 modulo 32, so they
    // must match the first case.
    struct Case
    {
        qint16 shift;
        vec3 expected;
    } cases[] = {
        {4, vec3(1.0f, -2.0f, 0.5f)},
        {0, vec3(16.0f, -32.0f, 8.0f)},
        // The shift counts modulo 32.
        {36, vec3(1.0f, -2.0f, 0.5f)},
        {-28, vec3(1.0f, -2.0f, 0.5f)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shift);
        WldWriter writer;
        RawMesh raw;
        raw.shift = c.shift;
        raw.vertices = {16, -32, 8};
        // These are 128 / 256 and -256 / 256, and the normal below is 127 / 127, 0 and -127 / 127.
        // The same results are expected for each shift, since it applies to positions only.
        raw.texCoords = {128, -256};
        raw.normals = {127, 0, -127};
        const unsigned int id = raw.add(writer);
        LoadedWld loaded(writer);
        MeshDefFragment *mesh = loaded.get<MeshDefFragment>(id);
        ASSERT_TRUE(mesh);
        ASSERT_EQ(mesh->vertexCount(), 1);
        expectVec(mesh->vertex(0), c.expected);
        ASSERT_EQ(mesh->texCoords.size(), 1);
        EXPECT_FLOAT_EQ(mesh->texCoords[0].vector().x, 0.5f);
        EXPECT_FLOAT_EQ(mesh->texCoords[0].vector().y, -1.0f);
        ASSERT_EQ(mesh->normals.size(), 1);
        expectVec(mesh->normals[0].vector(), vec3(1.0f, 0.0f, -1.0f));
    }
}

// Comparing bits tells 0 from -0 and shows a difference in the last place, neither of which a
// tolerant comparison does. The copy through memcpy avoids reading a float through a pointer of
// another type, which C++ leaves undefined.
quint32 bitsOf(float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// Kept as stored, positions, normals and texture coordinates must still read as the very
// floats that scaling or dividing the stored values gives, to the bit, at both ends of their
// range.
TEST(GeometryFragments, StoredValuesDecodeToTheScaledOrDividedFloats)
{
    // -128 is included because it divides to about -1.0079. The result must not be clamped to -1.
    const qint8 normalBytes[] = {-128, -127, 0, 127};
    const qint16 texValues[] = {-32768, -1, 0, 1, 32767};
    const int normalCount = int(std::size(normalBytes));
    const int texCount = int(std::size(texValues));
    // Each axis meets every value, so a swapped or shared axis shows.
    WldWriter writer;
    RawMesh raw;
    for (int i = 0; i < normalCount; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            // Normal i starts at value i and wraps around the list, so normal 1 is -127, 0, 127.
            raw.normals.append(normalBytes[(i + axis) % normalCount]);
        }
    }
    for (int i = 0; i < texCount; ++i) {
        // x runs up the list while y runs down it, so the first pair is -32768 and 32767.
        raw.texCoords << texValues[i] << texValues[texCount - 1 - i];
    }
    const unsigned int id = raw.add(writer);
    LoadedWld loaded(writer);
    MeshDefFragment *mesh = loaded.get<MeshDefFragment>(id);
    ASSERT_TRUE(mesh);

    ASSERT_EQ(mesh->normals.size(), normalCount);
    for (int i = 0; i < normalCount; ++i) {
        const vec3 n = mesh->normals[i].vector();
        const float axes[3] = {n.x, n.y, n.z};
        for (int axis = 0; axis < 3; ++axis) {
            const qint8 stored = normalBytes[(i + axis) % normalCount];
            SCOPED_TRACE(int(stored));
            // The expected value is a real division. Multiplying by a rounded 1/127 can differ in
            // the last bit, which this comparison would report.
            EXPECT_EQ(bitsOf(axes[axis]), bitsOf(stored / 127.0f));
        }
    }
    ASSERT_EQ(mesh->texCoords.size(), texCount);
    for (int i = 0; i < texCount; ++i) {
        SCOPED_TRACE(texValues[i]);
        const vec2 t = mesh->texCoords[i].vector();
        EXPECT_EQ(bitsOf(t.x), bitsOf(texValues[i] / 256.0f));
        EXPECT_EQ(bitsOf(t.y), bitsOf(texValues[texCount - 1 - i] / 256.0f));
    }
    // Results written out as numbers, so that a mistake made both in the expressions above and in
    // the reader would still show. The last one is 32767 / 256.
    EXPECT_EQ(mesh->normals[3].vector().x, 1.0f);
    EXPECT_EQ(mesh->normals[1].vector().x, -1.0f);
    EXPECT_EQ(mesh->texCoords[0].vector().x, -128.0f);
    EXPECT_EQ(mesh->texCoords[4].vector().x, 127.99609375f);

    const qint16 positionValues[] = {-32768, -1, 0, 1, 32767};
    const int positionCount = int(std::size(positionValues));
    // The limits are -32768 and 32767 divided by 2 to the shift, so a shift of 8 gives -128 and
    // 127.99609375. For 31 they are hexadecimal floats, -2^-16 and 32767 * 2^-31, which need no
    // rounding.
    const struct
    {
        qint16 shift;
        float lowest, highest;
    } scales[] = {
        {0, -32768.0f, 32767.0f},       {1, -16384.0f, 16383.5f},
        {8, -128.0f, 127.99609375f},    {15, -1.0f, 0.999969482421875f},
        {31, -0x1p-16f, 0x1.fffcp-17f},
    };
    for (const auto &c : scales) {
        SCOPED_TRACE(c.shift);
        WldWriter positionWriter;
        RawMesh positionMesh;
        positionMesh.shift = c.shift;
        for (int i = 0; i < positionCount; ++i) {
            for (int axis = 0; axis < 3; ++axis) {
                // Five vertices in the same rotation as the normals. Each axis therefore meets
                // both -32768 and 32767, which the box check below relies on.
                positionMesh.vertices.append(positionValues[(i + axis) % positionCount]);
            }
        }
        const unsigned int positionId = positionMesh.add(positionWriter);
        LoadedWld positionLoaded(positionWriter);
        MeshDefFragment *scaled = positionLoaded.get<MeshDefFragment>(positionId);
        ASSERT_TRUE(scaled);
        ASSERT_EQ(scaled->vertexCount(), positionCount);
        // The unsigned 1 lets the shift reach 31 without overflowing a signed int. The factor is a
        // power of two, so its product with a 16-bit value is exact.
        const float scale = 1.0f / float(1u << c.shift);
        for (int i = 0; i < positionCount; ++i) {
            const vec3 p = scaled->vertex(i);
            const float axes[3] = {p.x, p.y, p.z};
            for (int axis = 0; axis < 3; ++axis) {
                const qint16 stored = positionValues[(i + axis) % positionCount];
                SCOPED_TRACE(stored);
                EXPECT_EQ(bitsOf(axes[axis]), bitsOf(stored * scale));
            }
        }
        // The x of vertex 0 is the first value of the list and the x of vertex 4 is the last.
        EXPECT_EQ(scaled->vertex(0).x, c.lowest);
        EXPECT_EQ(scaled->vertex(4).x, c.highest);
        // The box spans the full range on each axis, so a different axis is checked at either end
        // from the x used above.
        EXPECT_EQ(scaled->boundingBox.low.z, c.lowest);
        EXPECT_EQ(scaled->boundingBox.high.y, c.highest);
    }
}

// Both fragments get the same four bytes. The mesh must exchange the first and third, while the
// lighting definition keeps them as they are.
TEST(GeometryFragments, MeshColoursSwapRedAndBlueButLightingColoursDoNot)
{
    const QByteArray stored("\x10\x20\x30\x40", 4);
    WldWriter writer;
    RawMesh raw;
    raw.colors = stored;
    const unsigned int meshId = raw.add(writer);
    WldBody body;
    // The second number is the count of colours, 1. The other fields stay at zero.
    body.u32(0).u32(1).u32(0).u32(0).u32(0).bytes(stored);
    const unsigned int lightingId = writer.addFragment(0x32, "L", body);

    LoadedWld loaded(writer);
    MeshDefFragment *mesh = loaded.get<MeshDefFragment>(meshId);
    MeshLightingDefFragment *lighting = loaded.get<MeshLightingDefFragment>(lightingId);
    ASSERT_TRUE(mesh && lighting);
    ASSERT_EQ(mesh->colors.size(), 1);
    ASSERT_EQ(lighting->colors.size(), 1);
    unsigned char memory[4];
    // The mesh colour is checked as bytes and as a number. 30 20 10 40 in memory equals 0x40102030
    // only where the lowest byte comes first, so the two expectations together assume a
    // little-endian machine.
    std::memcpy(memory, &mesh->colors[0], 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(memory), 4), QByteArray("\x30\x20\x10\x40", 4));
    EXPECT_EQ(mesh->colors[0], 0x40102030u);
    EXPECT_EQ(lighting->colors[0], 0x40302010u);
}

TEST(GeometryFragments, MeshBoxComesFromTheVerticesNotTheFile)
{
    WldWriter writer;
    RawMesh wrong;
    wrong.shift = 1;
    // The shift of 1 halves these to (1, 2, -3), (-4, 5, 6) and (0, 0, 0). The box must then run
    // from (-4, 0, -3) to (1, 5, 6), whatever badBox says.
    wrong.vertices = {2, 4, -6, -8, 10, 12, 0, 0, 0};
    const float badBox[6] = {-100, -100, -100, 100, 100, 100};
    std::memcpy(wrong.storedBox, badBox, sizeof(badBox));
    const unsigned int withVertices = wrong.add(writer);
    // Without vertices there is no least or greatest value. The box must collapse to the origin
    // and keep neither the stored numbers nor the start values of a search.
    RawMesh empty;
    std::memcpy(empty.storedBox, badBox, sizeof(badBox));
    const unsigned int withoutVertices = empty.add(writer);

    LoadedWld loaded(writer);
    MeshDefFragment *mesh = loaded.get<MeshDefFragment>(withVertices);
    ASSERT_TRUE(mesh);
    expectVec(mesh->boundingBox.low, vec3(-4.0f, 0.0f, -3.0f));
    expectVec(mesh->boundingBox.high, vec3(1.0f, 5.0f, 6.0f));
    MeshDefFragment *none = loaded.get<MeshDefFragment>(withoutVertices);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->vertexCount(), 0);
    expectVec(none->boundingBox.low, vec3(0, 0, 0));
    expectVec(none->boundingBox.high, vec3(0, 0, 0));
}

TEST(GeometryFragments, ListReferencesOfTheWrongKindAreSkipped)
{
    WldWriter writer;
    const unsigned int bitmap = Kit::addBitmapName(writer, "", "a.bmp");
    const unsigned int spriteDef = Kit::addSpriteDef(writer, "", {});
    const unsigned int sprite = Kit::addSprite(writer, "", {WldRef::fragment(spriteDef), 0});
    const unsigned int m1 = Kit::addMaterialDef(writer, "M1", {});
    const unsigned int m2 = Kit::addMaterialDef(writer, "M2", {});
    // Two of the five entries survive. The sprite is a fragment of another kind, the name M1 is
    // not looked up although a material bears it, and 1000 points past the end of the file. The
    // order of the remaining materials is kept.
    const unsigned int palette =
        Kit::addMaterialPalette(writer, "",
                                {0,
                                 {WldRef::fragment(m1), WldRef::fragment(sprite),
                                  WldRef::fragment(m2), WldRef::named("M1"), WldRef::raw(1000)}});
    Kit::SpriteDef mixed;
    // The good reference stands between two bad ones, so a reader that stopped at the first bad
    // entry would return an empty list.
    mixed.bitmaps = {WldRef::fragment(sprite), WldRef::fragment(bitmap), WldRef()};
    const unsigned int mixedDef = Kit::addSpriteDef(writer, "", mixed);

    LoadedWld loaded(writer);
    MaterialPaletteFragment *p = loaded.get<MaterialPaletteFragment>(palette);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->materials.size(), 2);
    EXPECT_EQ(p->materials[0]->name(), "M1");
    EXPECT_EQ(p->materials[1]->name(), "M2");
    SpriteDefFragment *sd = loaded.get<SpriteDefFragment>(mixedDef);
    ASSERT_TRUE(sd);
    // A skipped entry leaves no null behind, so the list is shorter than the stored one and its
    // positions can differ from those in the file.
    ASSERT_EQ(sd->bitmaps.size(), 1);
    EXPECT_EQ(sd->bitmaps[0], loaded.get<BitmapNameFragment>(bitmap));
}

TEST(GeometryFragments, MeshPaletteMustBeAPaletteFragment)
{
    WldWriter writer;
    const unsigned int palette = Kit::addMaterialPalette(writer, "P", {});
    const unsigned int material = Kit::addMaterialDef(writer, "", {});
    // Only the first can serve as a palette. The others are a name, which is not resolved even
    // though the palette bears it, a fragment of another kind and a number past the last fragment.
    const WldRef refs[] = {WldRef::fragment(palette), WldRef::named("P"),
                           WldRef::fragment(material), WldRef::raw(99)};
    QVector<unsigned int> ids;
    for (const WldRef &ref : refs) {
        Kit::MeshDef mesh;
        mesh.palette = ref;
        ids.append(Kit::addMeshDef(writer, "", mesh));
    }
    LoadedWld loaded(writer);
    for (int i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        MeshDefFragment *mesh = loaded.get<MeshDefFragment>(ids[i]);
        // A palette that cannot be used must not cost the mesh: it still loads, with a null
        // palette that callers have to expect.
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->palette, i == 0 ? loaded.get<MaterialPaletteFragment>(palette) : nullptr);
    }
}

} // namespace
