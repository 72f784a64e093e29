/*
 * Checks that damaged or misleading fragment bodies cannot upset the loader. The tests build a
 * file in memory with WldWriter, load it back through LoadedWld and then inspect the resulting
 * fragments by the IDs the writer handed out. They cover references to the wrong class, bodies cut
 * at each length, counts far larger than the body, and a list cut in the middle of an item. A
 * fragment with a bad body is still expected to exist; it merely holds less. The load budget is
 * shared by the whole process, so it has to be reset before a load whose use is measured.
 */
#include "LoadedWld.h"

#include "core/stream/LoadBudget.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/fragments/FragmentKinds.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldGeometryWriter.h"
#include "tools/assetkit/WldRegionWriter.h"
#include "tools/assetkit/WldSkeletonWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A class's one checked reference: where it sits in the body, which kind it
// must name, and how to read it back.
struct CheckedReference
{
    const char *what;
    quint32 kind;
    int offset;
    quint32 targetKind;
    // Returns the resolved reference as the base pointer, so classes with differently typed
    // members can share one table.
    std::function<WLDFragment *(WLDFragment *)> field;
};

// T and F are deduced from the member pointer, and the member's own pointer type converts to
// WLDFragment * on return. The static_cast checks nothing, so the caller must know that the
// fragment really is a T before calling the result.
template <typename T, typename F>
std::function<WLDFragment *(WLDFragment *)> fieldOf(F T::*member)
{
    return [member](WLDFragment *f) -> WLDFragment * { return static_cast<T *>(f)->*member; };
}

// For each class, six fragments are written that differ only in their reference, and only the one
// naming the expected kind may come back non-null. The others must read as null without stopping
// the fragment itself from loading. A new class needs the byte offset of its reference and the
// kind it accepts in the table.
TEST(HostileFragments, SingleReferencesOfTheWrongKindAreDropped)
{
    const CheckedReference cases[] = {
        {"sprite", 0x05, 0, 0x04, fieldOf(&SpriteFragment::def)},
        {"material", 0x30, 20, 0x05, fieldOf(&MaterialDefFragment::sprite)},
        {"mesh definition", 0x36, 4, 0x31, fieldOf(&MeshDefFragment::palette)},
        {"mesh", 0x2D, 0, 0x36, fieldOf(&MeshFragment::def)},
        {"mesh lighting", 0x33, 0, 0x32, fieldOf(&MeshLightingFragment::def)},
        {"track", 0x13, 0, 0x12, fieldOf(&TrackFragment::def)},
        {"actor", 0x15, 48, 0x33, fieldOf(&ActorFragment::lighting)},
        {"light", 0x1C, 0, 0x1B, fieldOf(&LightFragment::def)},
        {"light source", 0x28, 0, 0x1C, fieldOf(&LightSourceFragment::light)},
        {"region light", 0x2A, 0, 0x1C, fieldOf(&RegionLightFragment::light)},
        {"spell particle definition", 0x26, 4, 0x05, fieldOf(&SpellParticleDefFragment::sprite)},
        {"spell particle", 0x27, 0, 0x26, fieldOf(&SpellParticleFragment::def)},
        {"particle emitter", 0x34, 80, 0x26, fieldOf(&Fragment34::particleDef)},
    };
    for (const CheckedReference &c : cases) {
        SCOPED_TRACE(c.what);
        WldWriter writer;
        const unsigned int target = writer.addFragment(c.targetKind, "TARGET", QByteArray());
        const unsigned int other = writer.addFragment(0x08, "OTHER", QByteArray());
        const unsigned int wrongClass =
            writer.addFragment(c.targetKind == 0x05 ? 0x04 : 0x05, "", QByteArray());
        struct Ref
        {
            const char *what;
            WldRef ref;
            bool kept;
        } refs[] = {{"right kind", WldRef::fragment(target), true},
                    {"plain fragment", WldRef::fragment(other), false},
                    {"other class", WldRef::fragment(wrongClass), false},
                    {"by name", WldRef::named("TARGET"), false},
                    {"out of range", WldRef::raw(500), false},
                    {"later fragment", WldRef::raw(100), false}};
        // Filled in the order of refs, so ids[i] is the fragment that holds refs[i].
        QVector<unsigned int> ids;
        for (const Ref &r : refs) {
            WldBody body(&writer);
            // Zeros place the reference at its offset, and 64 more follow it, so that the fields
            // after it can be read and a null result is not just the effect of a short body.
            body.bytes(QByteArray(c.offset, '\0'));
            r.ref.writeTo(body);
            body.bytes(QByteArray(64, '\0'));
            ids.append(writer.addFragment(c.kind, "", body));
        }
        LoadedWld loaded(writer);
        for (int i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(refs[i].what);
            WLDFragment *f = loaded.fragment(ids[i]);
            ASSERT_TRUE(f);
            // Must come before c.field(f), which casts to the class without checking the kind.
            ASSERT_EQ(f->kind(), c.kind);
            EXPECT_EQ(c.field(f), refs[i].kept ? loaded.fragment(target) : nullptr);
        }
    }
}

// One full fragment of every kind, the last of its file, after whatever it refers to.
struct FullFragment
{
    const char *what;
    // Adds any fragments it refers to first and its own last, then returns the ID of that last
    // one. BodiesCutAtEveryLengthLoadSafely depends on this order when it works out the body size.
    std::function<unsigned int(WldWriter &)> write;
};

// The lists are filled with at least one item where the kind has them, so that cuts fall inside
// items as well as between fields. An empty list would leave the code that reads its items
// untested.
QVector<FullFragment> fullFragments()
{
    typedef WldGeometryWriter G;
    typedef WldSkeletonWriter S;
    typedef WldRegionWriter R;
    return {
        {"bitmap name", [](WldWriter &w) { return G::addBitmapName(w, "B", "some_file.bmp"); }},
        {"sprite definition",
         [](WldWriter &w) {
             const unsigned int b = G::addBitmapName(w, "", "a.bmp");
             G::SpriteDef def;
             def.flags = 0xC;
             def.bitmaps = {WldRef::fragment(b), WldRef::fragment(b)};
             return G::addSpriteDef(w, "", def);
         }},
        {"material palette",
         [](WldWriter &w) {
             const unsigned int m = G::addMaterialDef(w, "", {});
             return G::addMaterialPalette(w, "", {0, {WldRef::fragment(m), WldRef::fragment(m)}});
         }},
        {"mesh definition",
         [](WldWriter &w) {
             G::MeshDef mesh;
             mesh.scaleShift = 2;
             mesh.vertices = {vec3(1, 2, 3), vec3(-1, 0, 4)};
             mesh.texCoords = {vec2(0, 1), vec2(1, 0)};
             mesh.normals = {vec3(0, 0, 1), vec3(0, 1, 0)};
             mesh.colors = {0xFF0000FF, 0x00FF00FF};
             mesh.polygonFlags = {0};
             mesh.indices = {0, 1, 1};
             mesh.vertexPieces = {{2, 0}};
             mesh.materialGroups = {{1, 0}};
             mesh.vertexMaterialGroups = {{2, 0}};
             return G::addMeshDef(w, "", mesh);
         }},
        {"mesh lighting definition",
         [](WldWriter &w) {
             return G::addMeshLightingDef(w, "", {0, 0, 0, 0, {1, 2, 3}});
         }},
        {"skeleton",
         [](WldWriter &w) {
             S::HierSpriteDef skeleton;
             skeleton.flags = 0x203;
             skeleton.nodes = {{"A", 0, WldRef(), WldRef(), {1}}, {"B", 0, WldRef(), WldRef(), {}}};
             skeleton.skins = {WldRef(), WldRef()};
             skeleton.skinLinks = {1, 2};
             return S::addHierSpriteDef(w, "", skeleton);
         }},
        {"track definition",
         [](WldWriter &w) {
             return S::addTrackDef(w, "", {0, {BoneTransform::identity(), BoneTransform()}});
         }},
        {"actor definition",
         [](WldWriter &w) {
             S::ActorDef def;
             def.actions = {{{1, 2.0f}, {3, 4.0f}}, {{5, 6.0f}}};
             def.models = {WldRef(), WldRef()};
             return S::addActorDef(w, "", def);
         }},
        {"actor", [](WldWriter &w) { return S::addActor(w, "", {}); }},
        {"region tree",
         [](WldWriter &w) {
             return R::addRegionTree(w, "", QVector<RegionTreeFragment::Node>(3));
         }},
        {"region",
         [](WldWriter &w) {
             R::Region region;
             // With 0x80 set the coded lists are read. The three params of 1 put 12 + 8 + 28 = 48
             // bytes of terrain data ahead of them, so cuts also land inside that block.
             region.flags = 0x80;
             region.params[0] = 1;
             region.params[1] = 1;
             region.params[6] = 1;
             // The explicit lengths matter because the first list ends in a zero byte. It holds a
             // skip, a short add and a counted add, so a cut can separate 0xFF from its two count
             // bytes.
             region.codedLists = {QByteArray("\x02\xC3\xFF\x02\x00", 5), QByteArray("\x4A", 1)};
             return R::addRegion(w, "", region);
         }},
        {"region type",
         [](WldWriter &w) {
             return R::addRegionType(w, "", {0, {1, 2}, QByteArray("NAME")});
         }},
        {"region light",
         [](WldWriter &w) {
             return R::addRegionLight(w, "", {{}, 0, {1, 2}});
         }},
        {"light definition",
         [](WldWriter &w) {
             R::LightDef def;
             // Both bits together give the longest layout, with param, level and a three-part
             // colour.
             def.flags = 0x18;
             return R::addLightDef(w, "", def);
         }},
        {"light source", [](WldWriter &w) { return R::addLightSource(w, "", {}); }},
        {"particle emitter", [](WldWriter &w) { return R::addParticleEmitter(w, "", {}); }},
    };
}

// Loads the same file once per body length, from nothing to the whole body, and requires the
// fragment to exist each time. What it holds is not checked here, as that depends on where the cut
// falls.
TEST(HostileFragments, BodiesCutAtEveryLengthLoadSafely)
{
    for (const FullFragment &full : fullFragments()) {
        SCOPED_TRACE(full.what);
        WldWriter writer;
        const unsigned int id = full.write(writer);
        // Takes everything from 12 bytes past the fragment's offset to the end of the file as its
        // body. That holds only while this fragment is the last one; anything written after it
        // would be counted too.
        const int bodySize = writer.toByteArray().size() - writer.fragmentOffset(id) - 12;
        ASSERT_GT(bodySize, 0);
        for (int length = 0; length <= bodySize; ++length) {
            SCOPED_TRACE(length);
            // The size field counts 4 bytes besides the body, so length 0 is stored as 4 and the
            // last pass stores 4 + bodySize. Each pass replaces the size set by the one before.
            writer.overrideFragmentSize(id, quint32(4 + length));
            LoadedWld loaded(writer);
            ASSERT_TRUE(loaded.loaded());
            ASSERT_TRUE(loaded.fragment(id));
        }
    }
}

// Every kind with a class, for bodies that are nothing but large counts.
const quint32 CLASS_KINDS[] = {
#define TARVANE_TEST_KIND(kind, Class) kind,
    TARVANE_WLD_FRAGMENT_CLASSES(TARVANE_TEST_KIND)
#undef TARVANE_TEST_KIND
};

TEST(HostileFragments, HugeCountsAreBoundedByTheBody)
{
    // Repeated over 32 bits these give 0xFFFFFFFF, which is -1 when signed, then 0x7F7F7F7F and
    // 0x3F3F3F3F, which stay positive. The last is about 1.06 billion, and four times that no
    // longer fits a signed 32-bit integer, so size calculations are tried as well as plain
    // comparisons.
    const char fills[] = {char(0xFF), char(0x7F), char(0x3F)};
    for (quint32 kind : CLASS_KINDS) {
        for (char fill : fills) {
            SCOPED_TRACE(kind);
            // Going through uchar shows 0xFF as 255 in the trace, even where char is signed.
            SCOPED_TRACE(int(uchar(fill)));
            WldWriter writer;
            writer.addFragment(kind, "", QByteArray(256, fill));
            // The next fragment must not be disturbed.
            const unsigned int next = writer.addFragment(0x03, "NEXT", WldBody().u32(1).u16(0));
            LoadedWld loaded(writer);
            ASSERT_TRUE(loaded.loaded());
            ASSERT_TRUE(loaded.fragment(0));
            EXPECT_EQ(loaded.fragment(0)->kind(), kind);
            ASSERT_TRUE(loaded.get<BitmapNameFragment>(next));
            EXPECT_EQ(loaded.get<BitmapNameFragment>(next)->name(), "NEXT");
        }
    }
}

// Lists are read in one copy sized by what the body holds: whatever its counts say, a body
// of 256 bytes is claimed from the load budget as a few kilobytes at most.
TEST(HostileFragments, HugeCountsClaimOnlyWhatTheBodyHolds)
{
    const char fills[] = {char(0xFF), char(0x7F), char(0x3F)};
    for (quint32 kind : CLASS_KINDS) {
        for (char fill : fills) {
            SCOPED_TRACE(kind);
            SCOPED_TRACE(int(uchar(fill)));
            WldWriter writer;
            writer.addFragment(kind, "", QByteArray(256, fill));
            // The budget outlives each LoadedWld, so without this the claims of earlier kinds and
            // fills would add up and the limit below would mean nothing.
            LoadBudget::instance().reset();
            LoadedWld loaded(writer);
            ASSERT_TRUE(loaded.loaded());
            // Even the smallest fill read as a 16-bit count, 0x3F3F, asks for 16191 items, so
            // claiming by the stated count would pass this limit at once.
            EXPECT_LT(LoadBudget::instance().used(), 4096u);
        }
    }
    // Leaves no claims behind for tests that run later in the same process.
    LoadBudget::instance().reset();
}

TEST(HostileFragments, ListsKeepTheWholeItemsBeforeACut)
{
    // A mesh that claims 1000 vertices but holds two and a half.
    WldWriter writer;
    WldBody body;
    body.u32(0).noRef().noRef().noRef().noRef();
    for (int i = 0; i < 13; ++i) {
        body.u32(0);
    }
    // The first count is the 1000 vertices and the second announces 5 texture coordinates. The
    // final zero is the scale shift, which leaves the stored integers unscaled.
    body.u16(1000).u16(5).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).i16(0);
    // Sixteen bytes at 6 per vertex make (1, 2, 3) and (4, 5, 6), with 7 and 8 left over as the
    // start of a third.
    body.i16(1).i16(2).i16(3).i16(4).i16(5).i16(6).i16(7).i16(8);
    const unsigned int id = writer.addFragment(0x36, "", body);
    LoadedWld loaded(writer);
    MeshDefFragment *mesh = loaded.get<MeshDefFragment>(id);
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->vertexCount(), 2);
    EXPECT_FLOAT_EQ(mesh->vertex(1).z, 6.0f);
    // The left-over bytes belong to the cut vertex list and must not be taken as the first texture
    // coordinates.
    EXPECT_TRUE(mesh->texCoords.isEmpty());
    // The fields ahead of the counts are all zero, so a 6 here can only come from the vertices
    // that were kept.
    EXPECT_FLOAT_EQ(mesh->boundingBox.high.z, 6.0f);
}

} // namespace
