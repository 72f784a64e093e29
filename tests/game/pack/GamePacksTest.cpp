/*
 * Checks the list of shared packs: how a pack is named and found again, what happens when a load
 * fails, in which order characters are looked up, and how the built-in capsule mesh is read.
 * Loading goes by pack name, so a second request for a name returns the pack already held.
 * Character lookups ask the host for the zone's packs before they turn to the shared ones. The
 * capsule is tested with binary STL files built in memory, some of them malformed on purpose.
 */
#include "game/pack/GamePacks.h"

#include "PackAssets.h"
#include "game/model/CharacterModel.h"
#include "game/pack/CharacterPack.h"
#include "game/pack/ObjectPack.h"
#include "render/Material.h"
#include "render/MaterialArray.h"
#include "render/MeshBuffer.h"
#include "render/MeshData.h"
#include "tests/support/TestPackHost.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

namespace {

class GamePacksTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // File name and WLD name are separate arguments so that a test can make them disagree, which
    // decides whether a pack loads under its derived name.
    QString writeCharacters(const QString &file, const QString &wldName, const QString &code)
    {
        CharacterArchiveWriter writer;
        PackAssets::addCharacterTextures(writer);
        writer.addCharacter(PackAssets::character(code, false, false));
        const QString path = m_dir.filePath(file);
        EXPECT_TRUE(writer.writeArchive(path, wldName));
        return path;
    }

    QString writeObjects(const QString &file, const QString &wldName, const QString &name)
    {
        ObjectArchiveWriter writer;
        PackAssets::addObjectTextures(writer);
        writer.addObject(PackAssets::object(name));
        const QString path = m_dir.filePath(file);
        EXPECT_TRUE(writer.writeArchive(path, wldName));
        return path;
    }

    QTemporaryDir m_dir;
    TestPackHost m_host;
    // Bound to the host's list on construction, so it has to be declared after the host.
    GamePacks &m_packs = *m_host.packs();
};

TEST_F(GamePacksTest, NamesPacksAfterTheirArchiveAndLoadsEachOnce)
{
    const QString gequip = writeObjects("gequip.s3d", "gequip.wld", "SWORD");
    ObjectPack *objects = m_packs.loadObjects(gequip);
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->name(), QString("gequip.wld"));
    // Leaving the WLD name out or spelling it out leads to the same pack, since gequip.s3d stands
    // for gequip.wld.
    EXPECT_EQ(m_packs.loadObjects(gequip), objects);
    EXPECT_EQ(m_packs.loadObjects(gequip, "gequip.wld"), objects);
    EXPECT_EQ(m_packs.objectPacks().size(), 1);
    EXPECT_EQ(m_packs.findObjectPack("SWORD"), objects);
    EXPECT_EQ(m_packs.findObjectPack("SHIELD"), nullptr);

    CharacterPack *global =
        m_packs.loadCharacters(writeCharacters("global_chr1.s3d", "global_chr.wld", "ELF"));
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->name(), QString("global_chr.wld"));
    // No file of this name was written. The call succeeds because the name derived from it,
    // global_chr.wld, matches a pack that is already loaded.
    EXPECT_EQ(m_packs.loadCharacters(m_dir.filePath("global_chr.s3d")), global);
    EXPECT_EQ(m_packs.characterPacks().size(), 1);
}

TEST_F(GamePacksTest, ForgetsPacksThatFailToLoad)
{
    // The archive is readable but holds other.wld, so the derived name gequip.wld isn't found in
    // it.
    const QString path = writeObjects("gequip.s3d", "other.wld", "SWORD");
    testing::internal::CaptureStderr();
    EXPECT_EQ(m_packs.loadObjects(path), nullptr);
    EXPECT_EQ(m_packs.loadCharacters(path), nullptr);
    EXPECT_EQ(m_packs.loadCharacters(m_dir.filePath("missing.s3d")), nullptr);
    testing::internal::GetCapturedStderr();
    // A failed pack must not stay listed, or a later request for its name would be answered with
    // an empty pack.
    EXPECT_TRUE(m_packs.objectPacks().isEmpty());
    EXPECT_TRUE(m_packs.characterPacks().isEmpty());
}

TEST_F(GamePacksTest, FindsCharactersInTheZoneBeforeTheSharedPacks)
{
    CharacterPack *global =
        m_packs.loadCharacters(writeCharacters("global_chr.s3d", "global_chr.wld", "ELF"));
    ASSERT_NE(global, nullptr);
    CharacterPack *zone = m_packs.loadCharacters(
        writeCharacters("zone_chr.s3d", "zone_chr.wld", "ELF"), QString(), false);
    ASSERT_NE(zone, nullptr);
    // Loaded with false as last argument, the zone's pack is in no list yet, so only the shared
    // one is found.
    EXPECT_EQ(m_packs.findCharacterPack("ELF"), global);
    m_host.zonePacks = {zone};
    EXPECT_EQ(m_packs.findCharacterPack("ELF"), zone);
    EXPECT_EQ(m_packs.findCharacter("ELF"), zone->models().value("ELF"));
    EXPECT_EQ(m_packs.findCharacterPack("HUM"), nullptr);
    EXPECT_EQ(m_packs.findCharacter("HUM"), nullptr);
    // The host's list holds plain pointers, so the pack is taken off it before it is deleted; a
    // lookup in between would follow a dangling pointer.
    m_host.zonePacks.clear();
    delete zone;

    m_packs.clear();
    EXPECT_TRUE(m_packs.characterPacks().isEmpty());
    EXPECT_EQ(m_packs.findCharacterPack("ELF"), nullptr);
}

// Builds a binary STL file: an 80-byte header, a little-endian 32-bit count, then 50 bytes for
// each triangle. The count is independent of the triangles really written, so the two can
// contradict each other. For example, stl(2, 2) has 84 + 2 * 50 = 184 bytes.
QByteArray stl(quint32 count, int triangles)
{
    QByteArray data(80, 'h');
    char word[4];
    qToLittleEndian(count, word);
    data.append(word, 4);
    for (int t = 0; t < triangles; t++) {
        // The normal, then three corners. The first corner's x is the triangle's number, which
        // tells the triangles apart after loading.
        const float values[12] = {0, 0, 1, float(t), 0, 0, 1, 0, 0, 0, 1, 2};
        for (float v : values) {
            // The float's bits are copied into an integer, so the byte order can be set without
            // changing the value.
            quint32 bits;
            std::memcpy(&bits, &v, 4);
            qToLittleEndian(bits, word);
            data.append(word, 4);
        }
        // The length is given because the second byte is zero and would otherwise end the string.
        data.append("\x07\x00", 2);
    }
    return data;
}

TEST_F(GamePacksTest, ReadsTheBuiltinCapsuleFromABinarySTLFile)
{
    EXPECT_FALSE(m_packs.loadBuiltinOjects(m_dir.path()));
    EXPECT_EQ(m_packs.builtinOjectBuffer(), nullptr);

    const struct
    {
        const char *what;
        // In the wrapping case 0x51EB851F * 50 is 68719476750, which is 14 in 32 bits. A size
        // check done in 32 bits would then ask for only 84 + 14 = 98 bytes, and the file has 134.
        QByteArray contents;
        // Whether a capsule results. The load call itself returns true for malformed contents too.
        bool loads;
        unsigned triangles;
    } cases[] = {
        {"no triangles", stl(0, 0), true, 0},
        {"two triangles", stl(2, 2), true, 2},
        {"trailing bytes", stl(1, 1) + "xyz", true, 1},
        {"too short for its count", stl(1, 0) + QByteArray(16, 0), false, 0},
        {"count that wraps in 32 bits", stl(0x51EB851Fu, 1), false, 0},
        {"shorter than the header", QByteArray(83, 0), false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(m_dir.filePath("capsule.stl"));
        // The cases reuse one file, so the remains of a longer one must be cut off.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.contents);
        file.close();
        // Each call replaces the earlier contents; the sizes checked below would otherwise add up
        // over the cases.
        ASSERT_TRUE(m_packs.loadBuiltinOjects(m_dir.path()));
        MeshBuffer *buffer = m_packs.builtinOjectBuffer();
        ASSERT_NE(buffer, nullptr);
        ASSERT_NE(m_packs.builtinMaterials(), nullptr);
        Material *material = m_packs.builtinMaterials()->material(1);
        ASSERT_NE(material, nullptr);
        EXPECT_FALSE(material->isOpaque());
        EXPECT_TRUE(material->images().isEmpty());
        MeshData *capsule = m_packs.capsule();
        if (!c.loads) {
            EXPECT_EQ(capsule, nullptr);
            continue;
        }
        ASSERT_NE(capsule, nullptr);
        // Corners are not shared between triangles, so two triangles give six vertices and the
        // indices simply count from 0 to 5.
        const unsigned n = 3 * c.triangles;
        ASSERT_EQ(capsule->groupCount, 1u);
        EXPECT_EQ(capsule->matGroups[0].count, n);
        EXPECT_EQ(capsule->matGroups[0].material, 1u);
        EXPECT_EQ(capsule->vertexSegment.elementSize, 48u);
        EXPECT_EQ(capsule->vertexSegment.count, n);
        ASSERT_EQ(buffer->vertices.size(), int(n));
        ASSERT_EQ(buffer->indices.size(), int(n));
        for (unsigned i = 0; i < n; i++) {
            EXPECT_EQ(buffer->indices[int(i)], i);
            const Vertex &v = buffer->vertices[int(i)];
            EXPECT_EQ(v.normal.z, 1.0f);
            EXPECT_EQ(v.color, 0xFFFFFFFFu);
            EXPECT_EQ(v.bone, 0);
            EXPECT_EQ(v.texCoords.z, 0.0f);
        }
        // Vertex 3 is the first corner of triangle 1, with x = 1, and vertex 5 is its last, with z
        // = 2. Smaller cases have no such vertices.
        if (c.triangles >= 2) {
            EXPECT_EQ(buffer->vertices[3].position.x, 1.0f);
            EXPECT_EQ(buffer->vertices[5].position.z, 2.0f);
        }
    }
    m_packs.clear();
    EXPECT_EQ(m_packs.builtinOjectBuffer(), nullptr);
    EXPECT_EQ(m_packs.capsule(), nullptr);
}

} // namespace
