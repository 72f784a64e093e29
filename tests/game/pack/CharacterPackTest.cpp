/*
 * Writes character archives with the asset kit, loads them as packs and checks the models, skins,
 * materials, skeletons and animations built from them. Most of the checks use two characters: ELF,
 * which has its own animations, and HUF, which names ELF as its animation base and borrows from
 * it. The base may be in the same pack or in a shared one, and one test covers a base that can't
 * be found. Packs are loaded either through the host's pack list, which also resolves the
 * animations, or directly, where the test makes that call itself.
 */
#include "game/pack/CharacterPack.h"

#include "PackAssets.h"
#include "core/animation/Animation.h"
#include "core/animation/Skeleton.h"
#include "core/wld/fragments/MaterialDefFragment.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/material/WLDMaterialSlot.h"
#include "game/model/CharacterModel.h"
#include "game/model/WLDMesh.h"
#include "game/model/WLDModelSkin.h"
#include "render/Material.h"
#include "render/MaterialArray.h"
#include "tests/support/TestPackHost.h"
#include "tools/assetkit/PfsWriter.h"
#include "tools/assetkit/WldSkeletonWriter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Values passed to CharacterModel::animation(), which turns them into the animations named C01 and
// L01.
const CharacterAnimation C01 = 17;
const CharacterAnimation L01 = 8;

class CharacterPackTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Writes an archive whose WLD file has the same base name: "test_chr" gives test_chr.s3d
    // holding test_chr.wld. The actor BAD goes into each of them, so each load also meets an actor
    // it can't use. A failed write is recorded, but the path is returned all the same.
    QString write(const QString &file, const QVector<CharacterArchiveWriter::Character> &chars)
    {
        CharacterArchiveWriter writer;
        PackAssets::addCharacterTextures(writer);
        for (const auto &c : chars)
            writer.addCharacter(c);
        // An actor that lists no mesh of its own name.
        WldSkeletonWriter::addActorDef(writer.wldWriter(), "BAD_ACTORDEF", {});
        const QString path = m_dir.filePath(file + ".s3d");
        EXPECT_TRUE(writer.writeArchive(path, file + ".wld"));
        return path;
    }

    QTemporaryDir m_dir;
    TestPackHost m_host;
};

TEST_F(CharacterPackTest, AssemblesModelsSkinsSkeletonsAndAnimations)
{
    // ELF is both skinned and animated, HUF neither, so whatever HUF can play must come from ELF.
    const QString path = write("test_chr", {PackAssets::character("ELF", true, true),
                                            PackAssets::character("HUF", false, false)});
    testing::internal::CaptureStderr();
    CharacterPack *pack = m_host.packs()->loadCharacters(path);
    const std::string output = testing::internal::GetCapturedStderr();
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->name(), QString("test_chr.wld"));
    EXPECT_NE(output.find("Warning: could not find main mesh for actor 'BAD'."), std::string::npos)
        << output;
    // BAD is left out of the models without failing the load.
    EXPECT_EQ(pack->models().keys(), QStringList({"ELF", "HUF"}));

    CharacterModel *elf = pack->models().value("ELF");
    CharacterModel *huf = pack->models().value("HUF");
    EXPECT_EQ(elf->race(), 4u);
    EXPECT_EQ(elf->gender(), 1u);
    EXPECT_EQ(elf->animBase(), QString());
    EXPECT_EQ(huf->race(), 1u);
    EXPECT_EQ(huf->gender(), 1u);
    EXPECT_EQ(huf->animBase(), QString("ELF"));

    // Skin 1 swaps the head part and the chest material.
    ASSERT_EQ(elf->skins().size(), 2);
    // The main mesh and the two heads, HE00 and HE01.
    EXPECT_EQ(elf->meshes().size(), 3);
    EXPECT_EQ(elf->skin(0)->parts()[1]->def()->name(), QString("ELFHE00_DMSPRITEDEF"));
    // Skin 1 replaces only the parts it has a version of, so the main mesh is shared between the
    // skins.
    EXPECT_EQ(elf->skin(1)->parts()[0], elf->mainMesh());
    EXPECT_EQ(elf->skin(1)->parts()[1]->def()->name(), QString("ELFHE01_DMSPRITEDEF"));
    EXPECT_EQ(huf->skins().size(), 1);
    WLDMaterialPalette *palette = elf->mainMesh()->palette();
    ASSERT_EQ(palette->materialSlots().size(), 2);
    WLDMaterialSlot *chest = palette->slotByName("CH01");
    WLDMaterialSlot *head = palette->slotByName("HE01");
    ASSERT_NE(chest, nullptr);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(chest->slotType(), Chest);
    // Holds only the alternatives to the base material, hence one entry, while material() below
    // takes the skin number itself.
    ASSERT_EQ(chest->skinMaterials().size(), 1);
    EXPECT_EQ(chest->material(1)->def()->name(), QString("ELFCH0101_MDF"));

    MaterialArray *array = palette->createArray();
    // The base materials of the two slots come first, chest at 0 and head at 1, and the chest's
    // skin-1 material follows at 2.
    ASSERT_EQ(array->materials().size(), 3);
    EXPECT_EQ(palette->findMaterialIndex(chest, 1), 2u);
    // The head has no material for skin 1, so the lookup falls back to its base material at index
    // 1.
    EXPECT_EQ(palette->findMaterialIndex(head, 1), 1u);
    ASSERT_NE(array->material(0), nullptr);
    ASSERT_EQ(array->material(0)->images().size(), 1);
    // The origin follows the texture file: the chest comes from chest.bmp, the head from head.dds.
    EXPECT_EQ(array->material(0)->origin(), Material::FromBitmap);
    ASSERT_NE(array->material(1), nullptr);
    ASSERT_EQ(array->material(1)->images().size(), 1);
    EXPECT_EQ(array->material(1)->origin(), Material::FromDDS);

    // Two rest-pose frames for each model and the 15 frames of the elf's animations.
    EXPECT_EQ(pack->frameCount(), 19u);
    Skeleton *elfSkeleton = elf->skeleton();
    ASSERT_NE(elfSkeleton, nullptr);
    EXPECT_EQ(elfSkeleton->nodeCount(), 2);
    EXPECT_EQ(elfSkeleton->boundingRadius(), 3.0f);
    // The rest pose is listed among the animations as POS.
    EXPECT_EQ(elfSkeleton->animations().keys(), QStringList({"C01", "L01", "POS"}));
    ASSERT_NE(elf->animation(C01), nullptr);
    EXPECT_EQ(elf->animation(C01)->name(), QString("C01"));
    EXPECT_EQ(elf->animation(C01)->frameCount(), 10u);
    EXPECT_EQ(elf->animation(L01)->frameCount(), 5u);
    EXPECT_EQ(elf->animation(C01)->tracks()[1].name, QString("C01ELFHE_TRACKDEF"));
    // The archive has no C01 track for the first bone, so the animation uses that bone's rest-pose
    // track instead.
    EXPECT_EQ(elf->animation(C01)->tracks()[0].name, QString("ELFPE_TRACKDEF"));

    // The human takes the elf's animations, retargeted onto its own skeleton.
    ASSERT_NE(huf->skeleton(), nullptr);
    EXPECT_EQ(huf->skeleton()->animations().keys(), QStringList({"C01", "L01", "POS"}));
    Animation *walk = huf->animation(C01);
    ASSERT_NE(walk, nullptr);
    // The borrowed animation is a separate one bound to HUF's skeleton. Its first bone falls back
    // to HUF's own rest track and not to ELF's, while the second bone has the same frames as
    // ELF's.
    EXPECT_EQ(walk->skeleton(), huf->skeleton());
    EXPECT_EQ(walk->frameCount(), 10u);
    EXPECT_EQ(walk->tracks()[0].name, QString("HUFPE_TRACKDEF"));
    EXPECT_EQ(walk->tracks()[1].frames, elf->animation(C01)->tracks()[1].frames);
    QVector<BoneTransform> bones(2);
    ASSERT_TRUE(walk->transformationsAtFrame(bones, 2.0));
    EXPECT_FLOAT_EQ(bones[1].location.z, 1.5f);
}

TEST_F(CharacterPackTest, ReportsAnAnimationBaseItCannotFind)
{
    // Built directly and not through the pack list, so resolveAnimations() is a separate step
    // here, taken after the load.
    CharacterPack pack("test_chr.wld", &m_host);
    ASSERT_TRUE(
        pack.load(write("test_chr", {PackAssets::character("HUF", false, false)}), "test_chr.wld"));
    EXPECT_FALSE(pack.resolveAnimations());
    CharacterModel *huf = pack.models().value("HUF");
    ASSERT_NE(huf, nullptr);
    // With no base to borrow from, asking for an animation gives the rest pose and not null, so a
    // caller still has something to play.
    EXPECT_EQ(huf->animation(C01), huf->skeleton()->pose());
}

TEST_F(CharacterPackTest, FindsTheAnimationBaseInTheSharedPacks)
{
    // Loaded first, so that ELF is already among the shared packs when HUF's pack needs it.
    ASSERT_NE(m_host.packs()->loadCharacters(
                  write("global_chr", {PackAssets::character("ELF", false, true)})),
              nullptr);
    // The last argument keeps the pack out of the shared list, so the test owns it and deletes it
    // at the end.
    CharacterPack *zonePack = m_host.packs()->loadCharacters(
        write("zone_chr", {PackAssets::character("HUF", false, false)}), QString(), false);
    ASSERT_NE(zonePack, nullptr);
    EXPECT_EQ(m_host.packs()->characterPacks().size(), 1) << "the zone keeps its own pack";
    CharacterModel *huf = zonePack->models().value("HUF");
    ASSERT_NE(huf->animation(C01), nullptr);
    EXPECT_EQ(huf->animation(C01)->name(), QString("C01"));
    delete zonePack;
}

TEST_F(CharacterPackTest, FailsWithoutItsWLDFile)
{
    const QString path = write("test_chr", {PackAssets::character("ELF", false, false)});
    CharacterPack pack("other.wld", &m_host);
    testing::internal::CaptureStderr();
    // The archive exists but holds test_chr.wld, not this name. The next call fails earlier, for
    // want of the archive itself.
    EXPECT_FALSE(pack.load(path, "other.wld"));
    EXPECT_FALSE(pack.load(m_dir.filePath("missing.s3d"), "test_chr.wld"));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(pack.models().isEmpty());
    // A failed load leaves the pack usable: the same object loads once path and name fit, whatever
    // name it was constructed with.
    EXPECT_TRUE(pack.load(path, "test_chr.wld"));
    EXPECT_EQ(pack.models().size(), 1);
    pack.clear();
    EXPECT_TRUE(pack.models().isEmpty());
    EXPECT_EQ(pack.frameCount(), 0u);
}

} // namespace
