/*
 * Checks how a palette turns WLD material definitions into slots, array positions,
 * slot-to-material maps and loaded images. The tests write WLD bytes in memory, parse them back
 * and hand the resulting fragments to the code under test. A palette needs its definition first,
 * then its slots, then any skin materials, and only then the array and the map, because positions
 * are given out when the materials are exported. Most palettes here have no archive and so make
 * materials without images; the loading fixture near the end goes through an archive on disk to
 * cover texture decoding.
 */
#include "game/material/WLDMaterialPalette.h"

#include "core/pfs/PFSArchive.h"
#include "core/wld/WLDData.h"
#include "core/wld/fragments/MaterialDefFragment.h"
#include "core/wld/fragments/MaterialPaletteFragment.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "game/material/WLDMaterialSlot.h"
#include "render/Material.h"
#include "render/MaterialArray.h"
#include "render/MaterialMap.h"
#include "render/TextureFile.h"
#include "tools/assetkit/PfsWriter.h"
#include "tools/assetkit/TextureWriter.h"
#include "tools/assetkit/WldMaterialWriter.h"
#include "tools/assetkit/WldWriter.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

typedef WldMaterialWriter::Material MaterialDesc;

// The default mode gives a visible slot, while mode 0 gives an invisible one that makes no
// material. Tests pass 0 to get a gap in the exported positions.
MaterialDesc material(const QString &name, quint32 renderMode = 0x80000001u,
                      const QStringList &bitmaps = {"tex.bmp"}, quint32 duration = 0)
{
    MaterialDesc desc;
    desc.name = name;
    desc.renderMode = renderMode;
    desc.bitmaps = bitmaps;
    desc.duration = duration;
    return desc;
}

// The buffer ends with this function, so the returned data is used without its stream.
std::unique_ptr<WLDData> loadWld(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return std::unique_ptr<WLDData>(WLDData::fromStream(&buffer));
}

TEST(TextureWriterTest, WritesDXTFilesThatDecodeToTheirImage)
{
    // Two blocks: four steps from red to blue with falling alpha, and one flat colour.
    QImage image(8, 4, QImage::Format_ARGB32);
    // Within a row, i % 4 equals x, so the colour steps through 0, 85, 170 and 255 while alpha
    // falls over the whole block. At x = 2, y = 1, i is 6, step is 170, and the pixel is (85, 0,
    // 170) with alpha 255 - 96 = 159.
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++) {
            const int i = y * 4 + x;
            const int step = (i % 4) * 85;
            image.setPixel(x, y, qRgba(255 - step, 0, step, 255 - i * 16));
            image.setPixel(4 + x, y, qRgba(40, 120, 200, 255));
        }
    }
    for (TextureWriter::DXTFormat format : {TextureWriter::DXT1, TextureWriter::DXT5}) {
        SCOPED_TRACE(format);
        const QByteArray file = TextureWriter::dds(image, format);
        // A DDS file starts with 128 bytes of magic and header. An 8 × 4 image has two 4 × 4
        // blocks, at 8 bytes each in DXT1 and 16 bytes each in DXT5, hence 16 or 32 bytes of data.
        ASSERT_EQ(file.size(), 128 + (format == TextureWriter::DXT1 ? 16 : 32));
        QImage decoded;
        bool fromDDS = false;
        QString problem;
        ASSERT_TRUE(TextureFile::decode(file, QString(), QString(), &decoded, &fromDDS, &problem))
            << problem.toStdString();
        ASSERT_EQ(decoded.size(), image.size());
        for (int y = 0; y < 4; y++) {
            for (int x = 0; x < 8; x++) {
                const QRgb want = image.pixel(x, y), got = decoded.pixel(x, y);
                // Block compression is lossy: end colours are kept in 5:6:5 bits and the rest are
                // interpolated, so channels are compared within a margin.
                EXPECT_NEAR(qRed(got), qRed(want), 24) << x << "," << y;
                EXPECT_NEAR(qGreen(got), qGreen(want), 24) << x << "," << y;
                EXPECT_NEAR(qBlue(got), qBlue(want), 24) << x << "," << y;
                // The DXT1 file has to decode as opaque even though the source alpha falls to 15;
                // only DXT5 carries the alpha through.
                const int alpha = format == TextureWriter::DXT1 ? 255 : qAlpha(want);
                EXPECT_NEAR(qAlpha(got), alpha, 20) << x << "," << y;
            }
        }
    }
    // A width of 6 is not a multiple of the block side 4, and the writer answers with an empty
    // array instead of padding.
    EXPECT_TRUE(
        TextureWriter::dds(QImage(6, 8, QImage::Format_ARGB32), TextureWriter::DXT1).isEmpty());
}

// A WLD file holding one palette of the given materials followed by the extra materials
// outside it.
struct PaletteFixture
{
    // The extra materials are added after the palette and are not among its entries, so they get
    // no slot of their own. Tests find them by name and attach them as skin materials.
    PaletteFixture(const QVector<MaterialDesc> &materials, const QVector<MaterialDesc> &extra = {})
    {
        WldWriter writer;
        WldMaterialWriter::addPalette(writer, "TEST_MP", materials);
        for (const MaterialDesc &desc : extra)
            WldMaterialWriter::addMaterial(writer, desc);
        wld = loadWld(writer.toByteArray());
    }

    // The unchecked cast relies on the lookup being limited to fragments of the given KIND.
    MaterialPaletteFragment *paletteDef() const
    {
        return static_cast<MaterialPaletteFragment *>(
            wld->findFragment(MaterialPaletteFragment::KIND, "TEST_MP"));
    }
    MaterialDefFragment *materialDef(const QString &name) const
    {
        return static_cast<MaterialDefFragment *>(
            wld->findFragment(MaterialDefFragment::KIND, name));
    }

    // Both lookups search this data. Tests declare the fixture before their palette, so it is
    // destroyed after the palette.
    std::unique_ptr<WLDData> wld;
};

// A name splits into three letters of character, two letters of part, two digits of skin and two
// digits of piece, then _MDF. HUMCH0102_MDF gives HUM, skin 01 and CH02, where the part name joins
// the letters before the skin with the digits after it. Letter case is kept. One digit too few,
// text after the suffix or a lacking suffix each make the match fail.
TEST(WLDMaterialPaletteTest, ExplodesCharacterMaterialNames)
{
    const struct
    {
        const char *name;
        bool matches;
        const char *charName;
        unsigned skin;
        const char *partName;
    } cases[] = {
        {"HUMCH0102_MDF", true, "HUM", 1, "CH02"}, {"humch1203_MDF", true, "hum", 12, "ch03"},
        {"HUMCH010_MDF", false, "", 99, ""},       {"HUMCH0102_MDF2", false, "", 99, ""},
        {"HUMCH0102", false, "", 99, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString charName, partName;
        // 99 is a marker that no row parses to. Finding it again after a failed match shows that
        // the skin output was left untouched.
        unsigned skin = 99;
        EXPECT_EQ(WLDMaterialPalette::explodeName(c.name, charName, skin, partName), c.matches);
        EXPECT_EQ(charName, QString(c.charName));
        EXPECT_EQ(skin, c.skin);
        EXPECT_EQ(partName, QString(c.partName));
    }
}

// A character name loses its character and skin parts, so HUMHE0001_MDF becomes HE01. Other names
// only lose _MDF, and WALL_MDF_MDF loses both of them. LGX still counts as Legs without following
// the full pattern, while lower-case he01 gets NoSlot.
TEST(WLDMaterialPaletteTest, NamesSlotsAndTheirBodyParts)
{
    const struct
    {
        const char *defName;
        const char *slotName;
        SlotID type;
    } cases[] = {
        {"HUMCH0102_MDF", "CH02", Chest}, {"HUMHE0001_MDF", "HE01", Head},
        {"ELFFT0003_MDF", "FT03", Feet},  {"LGX_MDF", "LGX", Legs},
        {"he01_MDF", "he01", NoSlot},     {"WALL_MDF_MDF", "WALL", NoSlot},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.defName);
        WLDMaterialSlot slot(c.defName);
        EXPECT_EQ(slot.name(), QString(c.slotName));
        EXPECT_EQ(slot.slotType(), c.type);
        EXPECT_FALSE(slot.visible());
        EXPECT_EQ(slot.baseMaterial().index(), WLDMaterial::INVALID_INDEX);
    }
}

TEST(WLDMaterialPaletteTest, CreatesOneSlotPerDefinitionWithVisibility)
{
    PaletteFixture fixture({material("AAA_MDF"), material("BBB_MDF", 0)});
    WLDMaterialPalette palette(nullptr);
    // Without a definition there is nothing to make slots from, so the call has to leave the list
    // empty.
    palette.createSlots(true);
    EXPECT_TRUE(palette.materialSlots().isEmpty());
    palette.setDef(fixture.paletteDef());
    palette.createSlots(true);
    ASSERT_EQ(palette.materialSlots().size(), 2);
    EXPECT_TRUE(palette.materialSlots()[0]->visible());
    // Mode 0 hides the slot but does not remove it, so slot positions keep matching the entries of
    // the palette.
    EXPECT_FALSE(palette.materialSlots()[1]->visible());
    EXPECT_EQ(palette.materialSlots()[1]->baseMaterial().def(), fixture.materialDef("BBB_MDF"));
    // Slots are looked up by their shortened name, without _MDF, and an unknown name gives null.
    EXPECT_EQ(palette.slotByName("BBB"), palette.materialSlots()[1]);
    EXPECT_EQ(palette.slotByName("CCC"), nullptr);
}

TEST(WLDMaterialPaletteTest, TakesEachDefinitionOnceAndWarnsOnReplacement)
{
    PaletteFixture fixture({material("AAA_MDF")}, {material("BBB_MDF"), material("CCC_MDF")});
    MaterialDefFragment *a = fixture.materialDef("AAA_MDF");
    MaterialDefFragment *b = fixture.materialDef("BBB_MDF");
    MaterialDefFragment *c = fixture.materialDef("CCC_MDF");
    WLDMaterial first, second;
    first.setDef(a);
    EXPECT_TRUE(a->handled());
    // The first setDef marked the definition as handled, so a second material asking for it stays
    // without one.
    second.setDef(a);
    EXPECT_EQ(second.def(), nullptr);

    // Replacing a definition goes through, but it prints a warning that names the old definition,
    // AAA_MDF, not the new one.
    testing::internal::CaptureStderr();
    first.setDef(b);
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first.def(), b);
    EXPECT_NE(warning.find("warning: duplicated material definitions 'AAA_MDF'"), std::string::npos)
        << warning;

    WLDMaterialSlot slot("AAA_MDF");
    // Skin s is stored at s - 1, so adding skin 2 to an empty list grows it to two entries and
    // leaves skin 1 without a definition. material(0) is the base material, and a skin past the
    // end gives null.
    slot.addSkinMaterial(2, c);
    ASSERT_EQ(slot.skinMaterials().size(), 2);
    EXPECT_EQ(slot.skinMaterials()[0].def(), nullptr);
    EXPECT_EQ(slot.material(2)->def(), c);
    EXPECT_EQ(slot.material(0), &slot.baseMaterial());
    EXPECT_EQ(slot.material(3), nullptr);
}

TEST(WLDMaterialPaletteTest, ExportsBaseMaterialsBeforeEachSkinInTurn)
{
    PaletteFixture fixture({material("AAA_MDF"), material("BBB_MDF"), material("NONE_MDF", 0)},
                           {material("SKIN1_MDF"), material("SKIN2_MDF")});
    WLDMaterialPalette palette(nullptr);
    palette.setDef(fixture.paletteDef());
    palette.createSlots(true);
    WLDMaterialSlot *second = palette.materialSlots()[1];
    second->addSkinMaterial(1, fixture.materialDef("SKIN1_MDF"));
    second->addSkinMaterial(2, fixture.materialDef("SKIN2_MDF"));

    MaterialArray array;
    // One material at position 2 makes the array three long, so the export starts at 3 and leaves
    // the earlier positions alone.
    array.setMaterial(2, new Material());
    palette.exportTo(&array);
    EXPECT_EQ(palette.arrayOffset(), 3u);
    ASSERT_EQ(array.materials().size(), 8);
    EXPECT_EQ(palette.materialSlots()[0]->baseMaterial().index(), 3u);
    EXPECT_EQ(second->baseMaterial().index(), 4u);
    // An invisible definition makes no material but still takes its position.
    EXPECT_EQ(palette.materialSlots()[2]->baseMaterial().index(), WLDMaterial::INVALID_INDEX);
    EXPECT_EQ(array.material(5), nullptr);
    // The three base positions 3, 4 and 5 come first, so skin 1 starts at 3 + 3 = 6. Slots without
    // a material for a skin take no position there, which puts skin 2 directly after it at 7.
    EXPECT_EQ(second->skinMaterials()[0].index(), 6u);
    EXPECT_EQ(second->skinMaterials()[1].index(), 7u);
    for (unsigned i : {3u, 4u, 6u, 7u}) {
        SCOPED_TRACE(i);
        ASSERT_NE(array.material(i), nullptr);
        // The palette has no archive to read tex.bmp from. The materials are still created, only
        // without images.
        EXPECT_TRUE(array.material(i)->images().isEmpty());
    }
    EXPECT_EQ(second->skinMaterials()[1].material(), array.material(7));
}

TEST(WLDMaterialPaletteTest, FindsTheMaterialOfASkinOrFallsBack)
{
    PaletteFixture fixture({material("AAA_MDF"), material("BBB_MDF", 0)},
                           {material("SKIN2_MDF"), material("BSKIN1_MDF")});
    WLDMaterialPalette palette(nullptr);
    palette.setDef(fixture.paletteDef());
    palette.createSlots(true);
    WLDMaterialSlot *a = palette.materialSlots()[0];
    WLDMaterialSlot *b = palette.materialSlots()[1];
    // This leaves an empty entry for skin 1 of AAA. It takes no position in the array, which is
    // why skin 2 of AAA lands on 3 and not 4.
    a->addSkinMaterial(2, fixture.materialDef("SKIN2_MDF"));
    b->addSkinMaterial(1, fixture.materialDef("BSKIN1_MDF"));
    palette.createArray();
    // Positions: base AAA 0, base BBB 1 (invisible), skin 1 of BBB 2, skin 2 of AAA 3.
    EXPECT_EQ(palette.findMaterialIndex(a, 0), 0u);
    // Skin 1 of AAA is the empty entry and skin 3 lies past the end of its list; both fall back to
    // the base material at 0.
    EXPECT_EQ(palette.findMaterialIndex(a, 1), 0u);
    EXPECT_EQ(palette.findMaterialIndex(a, 2), 3u);
    EXPECT_EQ(palette.findMaterialIndex(a, 3), 0u);
    // The base material of BBB is invisible and has no position, so the search moves on to its
    // skin 1 at position 2.
    EXPECT_EQ(palette.findMaterialIndex(b, 0), 2u);
    EXPECT_EQ(palette.findMaterialIndex(b, 1), 2u);
    EXPECT_EQ(palette.findMaterialIndex(nullptr, 0), WLDMaterial::INVALID_INDEX);

    MaterialMap *map = palette.createMap();
    ASSERT_EQ(map->count(), 2u);
    // A second call returns the map made by the first, so tests and palette share one map.
    EXPECT_EQ(palette.createMap(), map);
    // Each slot's entry gets the material found for skin 2. AAA has one at 3; BBB has none and no
    // visible base, so it ends at its skin 1, position 2.
    palette.makeSkinMap(2, map);
    EXPECT_EQ(map->mappingAt(0), 3u);
    EXPECT_EQ(map->mappingAt(1), 2u);
}

TEST(WLDMaterialPaletteTest, AddsTheMaterialsAMeshUsesForASkin)
{
    PaletteFixture fixture({material("AAA_MDF"), material("BBB_MDF")});
    WLDMaterialPalette palette(nullptr);
    palette.setDef(fixture.paletteDef());
    // A definition can be taken by one material only. With false, BBB_MDF is still free for skin 2
    // below, whereas createSlots(true) gives it to the base material.
    palette.createSlots(false);
    MeshDefFragment mesh;
    // The second number of each group picks the slot. Group {4, 1} reaches slot 1, and 7 is
    // outside the two slots and has to be ignored.
    mesh.materialGroups = {{4, 1}, {2, 7}};
    palette.addMeshMaterials(&mesh, 2);
    EXPECT_EQ(palette.materialSlots()[0]->skinMaterials().size(), 0);
    ASSERT_EQ(palette.materialSlots()[1]->skinMaterials().size(), 2);
    EXPECT_EQ(palette.materialSlots()[1]->material(2)->def(), fixture.materialDef("BBB_MDF"));
}

TEST(WLDMaterialPaletteTest, AnimatesTexturesByDuration)
{
    PaletteFixture fixture({material("ANIM_MDF", 0x80000001u, {"a.bmp"}, 100)});
    WLDMaterialPalette palette(nullptr);
    // Animating before there is a definition, an array or a map must do no harm.
    palette.animate(1.0);
    palette.setDef(fixture.paletteDef());
    palette.createSlots(true);
    MaterialArray *array = palette.createArray();
    MaterialMap *map = palette.createMap();
    ASSERT_NE(array->material(0), nullptr);
    EXPECT_EQ(array->material(0)->duration(), 100u);
    // No images were loaded, so the number of frames is set by hand to give the animation
    // something to step through.
    array->material(0)->setSubTextureCount(4);
    const struct
    {
        double time;
        unsigned offset;
    } cases[] = {{0.0, 0}, {0.49, 0}, {0.5, 1}, {0.99, 1}, {1.0, 2}, {1.6, 3}, {2.0, 0}, {2.6, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.time);
        palette.animate(c.time);
        EXPECT_EQ(map->offsetAt(0), c.offset);
    }
    // A duration of 0 stops the animation: time 1.0 gave offset 2 above and now gives 0.
    array->material(0)->setDuration(0);
    palette.animate(1.0);
    EXPECT_EQ(map->offsetAt(0), 0u);
}

// Takes a material the whole way from bytes to images: WLD and textures are packed into an archive
// file, read back, and exported through a palette. Archive, data and palette are members so that
// they are still there when a test inspects the material load() returned.
class MaterialLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QVector<QRgb> table = {qRgb(30, 60, 90), qRgb(200, 100, 0)};
        // All sixteen pixels use index 1, but both table entries are kept so that a mode's effect
        // on index 0 can be seen as well.
        m_bmp = TextureWriter::indexedBmp(4, 4, table, QByteArray(16, 1));
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(qRgb(255, 0, 0));
        m_dds = TextureWriter::dds(image, TextureWriter::DXT1);
        QImage rgb(3, 2, QImage::Format_RGB32);
        rgb.fill(qRgb(10, 20, 30));
        // One odd pixel in the top right corner shows up swapped rows, columns or colour channels
        // after decoding.
        rgb.setPixel(2, 0, qRgb(250, 128, 1));
        m_rgb = TextureWriter::rgbBmp(rgb);
        // A bitmap header that claims 20000 × 20000 pixels over a few bytes.
        m_huge = m_bmp;
        const char side[4] = {char(0x20), char(0x4E), 0, 0};
        // In a BMP file the width is at byte 18 and the height at byte 22, both little-endian: 20
        // 4E 00 00 reads as 0x4E20 = 20000.
        m_huge.replace(18, 4, side, 4);
        m_huge.replace(22, 4, side, 4);
    }

    // One material of that mode and those textures, exported from a palette over an archive
    // holding paletted.bmp and red.dds.
    Material *load(quint32 renderMode, const QStringList &bitmaps)
    {
        // Every call rewrites test.s3d and replaces the archive, data and palette, so a test
        // should finish with one result before it loads the next.
        WldWriter writer;
        WldMaterialWriter::addPalette(writer, "TEST_MP", {material("M_MDF", renderMode, bitmaps)});
        PfsWriter pfs;
        pfs.addFile("test.wld", writer.toByteArray());
        pfs.addFile("paletted.bmp", m_bmp);
        pfs.addFile("red.dds", m_dds);
        pfs.addFile("huge.bmp", m_huge);
        pfs.addFile("rgb.bmp", m_rgb);
        const QString path = m_dir.filePath("test.s3d");
        EXPECT_TRUE(pfs.writeFile(path));
        m_archive = std::make_unique<PFSArchive>(path);
        m_wld.reset(WLDData::fromArchive(m_archive.get(), "test.wld"));
        EXPECT_NE(m_wld, nullptr);
        m_palette = std::make_unique<WLDMaterialPalette>(m_archive.get());
        m_palette->setDef(static_cast<MaterialPaletteFragment *>(
            m_wld->findFragment(MaterialPaletteFragment::KIND, "TEST_MP")));
        m_palette->createSlots(true);
        // The only slot exports to position 0, and this is null when the slot made no material.
        return m_palette->createArray()->material(0);
    }

    QTemporaryDir m_dir;
    QByteArray m_bmp, m_dds, m_huge, m_rgb;
    std::unique_ptr<PFSArchive> m_archive;
    std::unique_ptr<WLDData> m_wld;
    std::unique_ptr<WLDMaterialPalette> m_palette;
};

TEST_F(MaterialLoadingTest, AppliesRenderModesToColourTables)
{
    const QRgb dark = qRgb(30, 60, 90), orange = qRgb(200, 100, 0);
    // Mode 0x80000005 sets alpha 0x7F on every entry, 0x80000013 clears entry 0 only, and
    // 0x80000017 gives each entry the mean of its channels: (30 + 60 + 90) / 3 = 60. The
    // USERDEFINED number in a message is the low byte plus one, so 0x0B prints 12, while an
    // unknown mode is printed in hex. Without the top bit, 0x00000005 leaves the colours opaque.
    const struct
    {
        quint32 mode;
        bool opaque;
        QRgb colour0, colour1;
        const char *message;
    } cases[] = {
        {0x80000001u, true, dark, orange, ""},
        {0x80000014u, true, dark, orange, ""},
        {0x80000005u, false, qRgba(30, 60, 90, 0x7F), qRgba(200, 100, 0, 0x7F), ""},
        {0x80000013u, false, 0, orange, ""},
        {0x80000017u, false, qRgba(30, 60, 90, 60), qRgba(200, 100, 0, 100), ""},
        {0x8000000Bu, true, dark, orange, "Unsupported render mode USERDEFINED 12 (M_SPRITEDEF)"},
        {0x80000012u, true, dark, orange, "Unsupported render mode USERDEFINED 19 (M_SPRITEDEF)"},
        {0x80000063u, true, dark, orange, "Unknown render mode 63"},
        {0x00000005u, true, dark, orange, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        testing::internal::CaptureStderr();
        // The name is in upper case while the archive holds paletted.bmp, so the lookup has to
        // ignore case.
        Material *m = load(c.mode, {"PALETTED.BMP"});
        const std::string output = testing::internal::GetCapturedStderr();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->isOpaque(), c.opaque);
        EXPECT_EQ(m->origin(), Material::FromBitmap);
        ASSERT_EQ(m->images().size(), 1);
        const QVector<QRgb> table = m->images()[0].colorTable();
        ASSERT_EQ(table.size(), 2);
        EXPECT_EQ(table[0], c.colour0);
        EXPECT_EQ(table[1], c.colour1);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

TEST_F(MaterialLoadingTest, ReadsBitmapsAndDDSAndSkipsWhatItCannotRead)
{
    Material *m = load(0x80000001u, {"red.dds", "missing.bmp", "huge.bmp", "paletted.bmp"});
    ASSERT_NE(m, nullptr);
    // Unreadable textures are left out without a gap, so paletted.bmp moves up to index 1. Even at
    // one byte per pixel, huge.bmp would need 400 million bytes, so its header must be refused.
    ASSERT_EQ(m->images().size(), 2);
    EXPECT_EQ(m->origin(), Material::FromDDS);
    EXPECT_EQ(m->images()[0].size(), QSize(4, 4));
    EXPECT_EQ(m->images()[1].format(), QImage::Format_Indexed8);

    m = load(0x80000001u, {"rgb.bmp"});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->origin(), Material::FromBitmap);
    ASSERT_EQ(m->images().size(), 1);
    EXPECT_EQ(m->images()[0].size(), QSize(3, 2));
    EXPECT_EQ(m->images()[0].pixel(2, 0), qRgb(250, 128, 1));
    EXPECT_EQ(m->images()[0].pixel(0, 1), qRgb(10, 20, 30));

    // A sprite without bitmaps makes no material.
    EXPECT_EQ(load(0x80000001u, {}), nullptr);
    EXPECT_EQ(m_palette->materialSlots()[0]->baseMaterial().index(), WLDMaterial::INVALID_INDEX);
}

} // namespace
