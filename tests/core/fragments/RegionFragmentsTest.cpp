/*
 * Tests how region, light and particle fragments are read, above all the run-length lists of
 * visible regions. Some tests decode coded bytes directly, others hand-build a body with WldBody
 * to control each field, and the rest let the kit write the fragment. The latter two go through
 * WldWriter and LoadedWld before the fields are compared. Reader and kit are checked against each
 * other in the round trips, while the hand-written bytes pin the format itself, so a mistake
 * shared by both sides would still show.
 */
#include "LoadedWld.h"

#include "core/wld/fragments/Fragment34.h"
#include "core/wld/fragments/LightDefFragment.h"
#include "core/wld/fragments/LightFragment.h"
#include "core/wld/fragments/LightSourceFragment.h"
#include "core/wld/fragments/RegionFragment.h"
#include "core/wld/fragments/RegionLightFragment.h"
#include "core/wld/fragments/RegionTreeFragment.h"
#include "core/wld/fragments/RegionTypeFragment.h"
#include "core/wld/fragments/SpellParticleDefFragment.h"
#include "core/wld/fragments/SpellParticleFragment.h"
#include "core/wld/fragments/SpriteFragment.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldGeometryWriter.h"
#include "tools/assetkit/WldRegionWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

typedef WldRegionWriter Kit;

// Compares each component with the tolerance of EXPECT_FLOAT_EQ. Failures are reported at these
// lines and not at the caller's, so a caller that loops needs a SCOPED_TRACE to tell its cases
// apart.
void expectVec(const vec3 &actual, const vec3 &expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

// Taking ints lets the tests write values such as 0xC3 in braces without a narrowing error, and
// appending one char at a time keeps zero bytes, which a C string would end at.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        out.append(char(v));
    }
    return out;
}

// Uses a new RegionVisibility for each call, so numbering starts at region 1 and nothing carries
// over from an earlier list.
QVector<quint16> decoded(const QByteArray &coded)
{
    RegionVisibility visibility;
    visibility.appendCoded(coded);
    return visibility.toList();
}

// Decoding keeps a current region, starting at 1. Codes below 0x3F skip that many regions, and
// those from 0xC0 to 0xFE add the number in their low six bits. From 0x40 a byte skips and then
// adds, from 0x80 it adds and then skips, with three bits for each number: 0x4A skips 1 and adds
// 2, giving 2 and 3. 0x3F and 0xFF take a 16-bit count, low byte first, so 0x3F 0x00 0x01 skips
// 256 and the next region is 257. A count that is cut short drops its item but keeps the earlier
// ones.
TEST(RegionFragments, VisibilityCodes)
{
    struct Case
    {
        const char *what;
        QByteArray coded;
        QVector<quint16> visible;
    } cases[] = {
        {"skip then add", bytes({0x02, 0xC3}), {3, 4, 5}},
        {"skip and add in one byte", bytes({0x4A}), {2, 3}},
        {"add and skip in one byte", bytes({0x91, 0xC1}), {1, 2, 4}},
        {"counted add", bytes({0xFF, 0x02, 0x00}), {1, 2}},
        {"counted skip", bytes({0x3F, 0x00, 0x01, 0xC1}), {257}},
        {"add nothing", bytes({0xC0, 0x40, 0x80, 0x00}), {}},
        {"counted add cut after its code", bytes({0xC1, 0xFF}), {1}},
        {"counted add cut inside its count", bytes({0xC1, 0xFF, 0x05}), {1}},
        {"counted skip cut inside its count", bytes({0xC2, 0x3F, 0x01}), {1, 2}},
        {"empty", QByteArray(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decoded(c.coded), c.visible);
    }
}

// Region numbers are 16 bits wide, so the decoder has to stop at 65535 and not wrap round to 0.
// The count bytes 0xFD 0xFF mean a skip of 65533, which leads from region 1 to 65534. In the
// second list, 0x7F skips 7 and would then add 7, but the skip has already gone past the end.
TEST(RegionFragments, VisibilityStopsAtTheLastRegionNumber)
{
    // Skip to region 65534, then ask for 65535 more: only 65534 and 65535 exist.
    EXPECT_EQ(decoded(bytes({0x3F, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xC1})),
              QVector<quint16>({65534, 65535}));
    // A short skip inside a combined code that passes the last number adds nothing.
    EXPECT_TRUE(decoded(bytes({0x3F, 0xFD, 0xFF, 0x7F})).isEmpty());
}

// Uncapped, the 100 lists would yield 100 * 65535 = 6,553,500 entries from a body of 540 bytes.
// The cap applies to all lists of a region together, since a single list already stops at the last
// region number.
TEST(RegionFragments, CountedAddsCannotGrowTheListWithoutBound)
{
    // Each 5-byte list asks for 65535 regions.
    WldWriter writer;
    WldBody body;
    // The last of the eight params is the number of lists. The others are zero, so no terrain data
    // comes before them.
    body.u32(0x80).noRef().u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(100);
    for (int i = 0; i < 100; ++i) {
        body.u16(3).u8(0xFF).u8(0xFF).u8(0xFF);
    }
    const unsigned int id = writer.addFragment(0x22, "", body);
    LoadedWld loaded(writer);
    RegionFragment *region = loaded.get<RegionFragment>(id);
    ASSERT_TRUE(region);
    ASSERT_EQ(unsigned(region->visibleRegions.size()), RegionFragment::MAX_VISIBLE_REGIONS);
    const QVector<quint16> visible = region->visibleRegions.toList();
    EXPECT_EQ(visible[0], 1u);
    EXPECT_EQ(visible[65534], 65535u);
    // The first list fills indexes 0 to 65534, and the second starts again at region 1. Repeated
    // regions are kept, not merged.
    EXPECT_EQ(visible[65535], 1u);
}

// Only the decoded result is compared, so the encoder may pick other codes for the same list. The
// lists are chosen to need small and large steps: 70 lies beyond a skip of 69, more than one short
// code can hold, and the last list has a skip of 299, a run of 100 and a gap of 600.
TEST(RegionFragments, KitEncodingDecodesToTheSameRegions)
{
    QVector<quint16> many;
    for (quint16 r = 300; r < 400; ++r) {
        many.append(r);
    }
    many.append(1000);
    const QVector<quint16> lists[] = {{}, {1}, {3, 4, 5, 9}, {70, 71, 200}, many};
    for (const QVector<quint16> &list : lists) {
        SCOPED_TRACE(list.size());
        EXPECT_EQ(decoded(WldRegionWriter::encodeVisibility(list)), list);
    }
}

// Each list starts counting at region 1 again and its regions go after those of the list before,
// so the result is neither sorted nor continued. That is why the first case ends in 1, 2 after 3,
// 4, 5. The flags choose how list lengths are stored: 0x80 counts bytes and 0x10 counts words. In
// the word case the closing 0x00 skips nothing and keeps the list at an even number of bytes.
TEST(RegionFragments, ListsAreDecodedFromRegionOneEachAndAppended)
{
    struct Case
    {
        quint32 flags;
        QVector<QByteArray> lists;
        QVector<quint16> visible;
    } cases[] = {
        {0x80, {bytes({0x02, 0xC3}), bytes({0xC2})}, {3, 4, 5, 1, 2}},
        // Word entries are taken byte by byte in stored order.
        {0x10, {bytes({0x02, 0xC3}), bytes({0xC1, 0x00})}, {3, 4, 5, 1}},
        // Neither bit: no lists are read.
        {0x00, {bytes({0xC2})}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        WldWriter writer;
        Kit::Region region;
        region.flags = c.flags;
        region.codedLists = c.lists;
        const unsigned int id = Kit::addRegion(writer, "R1", region);
        LoadedWld loaded(writer);
        RegionFragment *r = loaded.get<RegionFragment>(id);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->visibleRegions.toList(), c.visible);
    }
}

// The 1 comes from the first list and the 2 from the second, where 0x01 skips one region and 0xC1
// adds the next. A list that claims more than the body has must therefore still give what it
// holds, and the final 0xFF, which has no count, must add nothing.
TEST(RegionFragments, ListCutByTheEndOfTheBody)
{
    WldWriter writer;
    WldBody body;
    body.u32(0x80).noRef();
    for (int i = 0; i < 7; ++i) {
        body.u32(0);
    }
    // Two lists announced; the second claims 10 entries but has 4 bytes, the
    // last of which opens a counted item.
    body.u32(2).u16(1).u8(0xC1).u16(10).u8(0x01).u8(0xC1).u8(0x00).u8(0xFF);
    const unsigned int id = writer.addFragment(0x22, "", body);
    LoadedWld loaded(writer);
    RegionFragment *r = loaded.get<RegionFragment>(id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->visibleRegions.toList(), QVector<quint16>({1, 2}));
}

// The lists start after 12 * p0 + 8 * p1 + 28 * p6 bytes, so the second case skips 24 + 24 + 28 =
// 76. When that amount exceeds the body, the region must keep its params but have no visible
// regions.
TEST(RegionFragments, TerrainDataIsSkippedBeforeTheLists)
{
    struct Case
    {
        quint32 p0, p1, p6;
        bool fits;
    } cases[] = {{0, 0, 0, true}, {2, 3, 1, true}, {0xFFFFFFFF, 0, 0, false}, {0, 0, 100, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.p0 + c.p1 + c.p6);
        WldWriter writer;
        WldBody body;
        body.u32(0x80).noRef().u32(c.p0).u32(c.p1).u32(1).u32(2).u32(3).u32(4).u32(c.p6).u32(1);
        if (c.fits) {
            // As a code, 0xC5 adds five regions, so a skip that ends too early gives a visibly
            // wrong list. The cases that do not fit write no filler; the valid list then sits
            // right after the params, and reading it without the skip would wrongly give 1 and 2.
            body.bytes(QByteArray(int(12 * c.p0 + 8 * c.p1 + 28 * c.p6), char(0xC5)));
        }
        body.u16(1).u8(0xC2);
        const unsigned int id = writer.addFragment(0x22, "", body);
        LoadedWld loaded(writer);
        RegionFragment *r = loaded.get<RegionFragment>(id);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->params[0], c.p0);
        EXPECT_EQ(r->params[2], 1u);
        EXPECT_EQ(r->params[5], 4u);
        EXPECT_EQ(r->params[7], 1u);
        EXPECT_EQ(r->visibleRegions.toList(),
                  c.fits ? QVector<quint16>({1, 2}) : QVector<quint16>());
    }
}

// The flags decide which values follow param1. Without 0x10 a single float is used for all three
// colour parts and level is 1. With 0x10 a level and three colour parts are stored, and 0x18 puts
// param in front of them. The 0x08 case shows that this bit alone adds nothing: 0.25 is the colour
// and param stays 0.
TEST(RegionFragments, LightDefLayouts)
{
    struct Case
    {
        quint32 flags;
        QVector<float> stored;
        quint32 param;
        float level;
        vec3 color;
    } cases[] = {
        {0x00, {0.5f}, 0, 1.0f, vec3(0.5f, 0.5f, 0.5f)},
        {0x08, {0.25f}, 0, 1.0f, vec3(0.25f, 0.25f, 0.25f)},
        {0x10, {0.75f, 0.1f, 0.2f, 0.3f}, 0, 0.75f, vec3(0.1f, 0.2f, 0.3f)},
        {0x18, {-1.0f, 0.75f, 0.1f, 0.2f, 0.3f}, 0, 0.75f, vec3(0.1f, 0.2f, 0.3f)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        WldWriter writer;
        WldBody body;
        body.u32(c.flags).u32(7);
        for (float f : c.stored) {
            body.f32(f);
        }
        const unsigned int id = writer.addFragment(0x1B, "", body);
        LoadedWld loaded(writer);
        LightDefFragment *light = loaded.get<LightDefFragment>(id);
        ASSERT_TRUE(light);
        EXPECT_EQ(light->param1, 7u);
        // The body is written as floats, but param is a 32-bit integer, so the expected value is
        // the bit pattern of the stored -1.0f and not a converted number.
        quint32 param = c.param;
        if (c.flags == 0x18) {
            std::memcpy(&param, &c.stored[0], 4);
        }
        EXPECT_EQ(light->param, param);
        EXPECT_FLOAT_EQ(light->level, c.level);
        expectVec(light->color, c.color);
    }
}

// Writes linked fragments with the kit and compares what was loaded with what went in. Targets are
// added before the fragments that refer to them, because a reference needs the target's ID.
// References are compared as pointers, so each must resolve to the very object found under that
// ID.
TEST(RegionFragments, RoundTripThroughTheKit)
{
    WldWriter writer;
    QVector<RegionTreeFragment::Node> nodes(2);
    nodes[0].normal = vec3(0, 0, 1);
    nodes[0].distance = -5.5f;
    nodes[0].left = 2;
    nodes[0].right = 0;
    nodes[1].region = 1;
    const unsigned int treeId = Kit::addRegionTree(writer, "", nodes);

    Kit::Region region;
    region.flags = 0x81;
    region.ref = WldRef::fragment(treeId);
    // Params 0, 1 and 6 also set the terrain data ahead of the lists, here 12 + 16 + 28 = 56
    // bytes, so the lists only read back correctly if writer and reader agree on that size.
    const quint32 params[8] = {1, 2, 3, 4, 5, 6, 1, 0};
    std::memcpy(region.params, params, sizeof(params));
    region.visibleLists = {{1, 2, 3, 50}, {7}};
    const unsigned int regionId = Kit::addRegion(writer, "R000001", region);

    const unsigned int lightDefId =
        Kit::addLightDef(writer, "LDEF", {0x18, 3, 44, 0.5f, vec3(0.25f, 0.5f, 1.0f)});
    const unsigned int lightId = Kit::addLight(writer, "L", {WldRef::fragment(lightDefId), 2});
    const unsigned int sourceId =
        Kit::addLightSource(writer, "", {WldRef::fragment(lightId), 1, vec3(10, 20, 30), 150.0f});
    const unsigned int regionLightId =
        Kit::addRegionLight(writer, "", {WldRef::fragment(lightId), 4, {0, 5, 9}});
    // The length of 5 keeps the zero byte inside the name data and the character after it; without
    // it the array would end at the zero.
    const unsigned int typeId =
        Kit::addRegionType(writer, "WT_ZONE", {6, {3, 4}, QByteArray("WTN\0x", 5)});

    const unsigned int sprite = WldGeometryWriter::addSprite(writer, "", {});
    const unsigned int particleDefId =
        Kit::addSpellParticleDef(writer, "", {5, WldRef::fragment(sprite), 6});
    const unsigned int particleId =
        Kit::addSpellParticle(writer, "", {WldRef::fragment(particleDefId), 7});
    Kit::ParticleEmitter emitter;
    const quint32 header[4] = {1, 2, 3, 4};
    std::memcpy(emitter.header, header, sizeof(header));
    emitter.values.i0 = 10;
    emitter.values.i5 = 15;
    emitter.values.f6 = 1.5f;
    emitter.values.i8 = 18;
    emitter.values.f12 = -2.0f;
    emitter.values.i13 = 113;
    emitter.values.f15 = 0.125f;
    emitter.particleDef = WldRef::fragment(particleDefId);
    const unsigned int emitterId = Kit::addParticleEmitter(writer, "", emitter);

    LoadedWld loaded(writer);
    ASSERT_TRUE(loaded.loaded());

    RegionTreeFragment *tree = loaded.get<RegionTreeFragment>(treeId);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->nodes.size(), 2);
    expectVec(tree->nodes[0].normal, vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(tree->nodes[0].distance, -5.5f);
    EXPECT_EQ(tree->nodes[0].left, 2u);
    EXPECT_EQ(tree->nodes[0].right, 0u);
    EXPECT_EQ(tree->nodes[0].region, 0u);
    EXPECT_EQ(tree->nodes[1].region, 1u);

    RegionFragment *r = loaded.get<RegionFragment>(regionId);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->flags, 0x81u);
    EXPECT_EQ(r->ref, tree);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(r->params[i], params[i]);
    }
    // The value given was 0, but the kit stores the number of lists it writes, which is 2 here.
    // The loop above stops at 6 for that reason.
    EXPECT_EQ(r->params[7], 2u);
    EXPECT_EQ(r->visibleRegions.toList(), QVector<quint16>({1, 2, 3, 50, 7}));

    LightDefFragment *ld = loaded.get<LightDefFragment>(lightDefId);
    ASSERT_TRUE(ld);
    EXPECT_EQ(ld->flags, 0x18u);
    EXPECT_EQ(ld->param1, 3u);
    EXPECT_EQ(ld->param, 44u);
    EXPECT_FLOAT_EQ(ld->level, 0.5f);
    expectVec(ld->color, vec3(0.25f, 0.5f, 1.0f));

    LightFragment *light = loaded.get<LightFragment>(lightId);
    ASSERT_TRUE(light);
    EXPECT_EQ(light->def, ld);
    EXPECT_EQ(light->flags, 2u);

    LightSourceFragment *source = loaded.get<LightSourceFragment>(sourceId);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->light, light);
    EXPECT_EQ(source->flags, 1u);
    expectVec(source->position, vec3(10, 20, 30));
    EXPECT_FLOAT_EQ(source->radius, 150.0f);

    RegionLightFragment *rl = loaded.get<RegionLightFragment>(regionLightId);
    ASSERT_TRUE(rl);
    EXPECT_EQ(rl->light, light);
    EXPECT_EQ(rl->flags, 4u);
    EXPECT_EQ(rl->regions, QVector<quint32>({0, 5, 9}));

    RegionTypeFragment *type = loaded.get<RegionTypeFragment>(typeId);
    ASSERT_TRUE(type);
    EXPECT_EQ(type->name(), "WT_ZONE");
    EXPECT_EQ(type->flags, 6u);
    EXPECT_EQ(type->regions, QVector<quint32>({3, 4}));
    EXPECT_EQ(type->nameData, QByteArray("WTN\0x", 5));

    SpellParticleDefFragment *pd = loaded.get<SpellParticleDefFragment>(particleDefId);
    ASSERT_TRUE(pd);
    EXPECT_EQ(pd->flags, 5u);
    EXPECT_EQ(pd->sprite, loaded.get<SpriteFragment>(sprite));
    EXPECT_EQ(pd->param, 6u);

    SpellParticleFragment *particle = loaded.get<SpellParticleFragment>(particleId);
    ASSERT_TRUE(particle);
    EXPECT_EQ(particle->def, pd);
    EXPECT_EQ(particle->flags, 7u);

    Fragment34 *e = loaded.get<Fragment34>(emitterId);
    ASSERT_TRUE(e);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e->header[i], header[i]);
    }
    // Compares the whole block byte for byte, so members left at their defaults are checked as
    // well. The members set above have different values, which makes a swapped or shifted field
    // show up.
    EXPECT_EQ(std::memcmp(&e->values, &emitter.values, sizeof(Fragment34::Values)), 0);
    EXPECT_EQ(e->particleDef, pd);
}

} // namespace
