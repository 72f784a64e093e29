/*
 * Checks how a sky archive is turned into a list of skies, and how the game holds the result,
 * without any rendering. Each test writes its own archive to a temporary directory and loads it
 * through a ZoneSky or through the game. Set-up makes a game but no OpenGL context, so the tests
 * stop at the Loaded state.
 */
#include "IsolatedSettings.h"
#include "SkyAssets.h"

#include "core/pfs/PFSArchive.h"
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/model/WLDMesh.h"
#include "game/sky/ZoneSky.h"
#include "render/MaterialArray.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ZoneSkyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
    }

    QString dir() const { return assets.path(); }

    // Declared before the game, so that it is constructed first and destroyed last.
    IsolatedSettings settings;
    QTemporaryDir assets;
    std::unique_ptr<Game> game;
};

// Gives 0 for a missing layer, so that a table of numbers can describe both present and absent
// meshes.
unsigned partOf(const WLDMesh *mesh)
{
    return mesh ? mesh->partID() : 0;
}

// The layers are added out of order and must come out sorted by sky. Part IDs join the two digits,
// as in 12 for sky 1, layer 2. The layer numbered 3 of sky 3 is expected in layer2, and sky 2
// stays as an entry with no meshes.
TEST_F(ZoneSkyTest, LayerMeshesFormTheSkies)
{
    SkyArchiveWriter writer;
    SkyAssets::addLayer(writer, 3, 3, 4, qRgb(0, 0, 200));
    SkyAssets::addLayer(writer, 1, 2, 4, qRgb(0, 0, 200));
    SkyAssets::addLayer(writer, 1, 1, 4, qRgb(200, 0, 0));
    // Names that are not layers, and a layer of no sky.
    const WldGeometryWriter::MeshDef wall = SkyArchiveWriter::wall(10, 4, 0);
    // The names fail by a missing digit, extra text before or after, lower case, sky 0 and a
    // letter as the layer. Accepting LAYER4X, for example, would make the list longer than three.
    for (const char *name : {"LAYER1_DMSPRITEDEF", "XLAYER11", "LAYER11_DMSPRITEDEF2", "layer21",
                             "LAYER01", "LAYER4X"})
        writer.addMesh(name, {}, wall);
    ASSERT_TRUE(writer.writeFile(dir()));

    ZoneSky sky(game.get());
    EXPECT_EQ(sky.state(), Unloaded);
    ASSERT_TRUE(sky.load(dir()));
    EXPECT_EQ(sky.state(), Loaded);
    const QVector<SkyDef> &skies = sky.skies();
    ASSERT_EQ(skies.size(), 3);
    const struct
    {
        unsigned layer1;
        unsigned layer2;
    } expected[] = {{11, 12}, {0, 0}, {0, 33}};
    for (int s = 0; s < 3; s++) {
        SCOPED_TRACE(s + 1);
        EXPECT_EQ(partOf(skies[s].layer1), expected[s].layer1);
        EXPECT_EQ(partOf(skies[s].layer2), expected[s].layer2);
    }

    // One shared array: sky by sky, layer 1 before layer 2.
    ASSERT_NE(sky.materials(), nullptr);
    // With one material per layer the offsets count up 0, 1, 2; the empty sky 2 takes no slot.
    EXPECT_EQ(sky.materials()->materials().size(), 3);
    EXPECT_EQ(skies[0].layer1->palette()->arrayOffset(), 0u);
    EXPECT_EQ(skies[0].layer2->palette()->arrayOffset(), 1u);
    EXPECT_EQ(skies[2].layer2->palette()->arrayOffset(), 2u);

    EXPECT_FALSE(sky.upload()) << "no render context";
    sky.clear();
    EXPECT_EQ(sky.state(), Unloaded);
    EXPECT_TRUE(sky.skies().isEmpty());
    EXPECT_EQ(sky.materials(), nullptr);
}

// The second load finds an archive but no geometry file in it, and must leave the sky as empty as
// before.
TEST_F(ZoneSkyTest, LoadFailsWithoutArchiveOrFile)
{
    ZoneSky sky(game.get());
    EXPECT_FALSE(sky.load(dir())) << "no archive";
    SkyArchiveWriter writer;
    SkyAssets::addLayer(writer, 1, 1, 4, qRgb(200, 0, 0));
    writer.setWriteWld(false);
    ASSERT_TRUE(writer.writeFile(dir()));
    EXPECT_FALSE(sky.load(dir())) << "no sky.wld";
    EXPECT_EQ(sky.state(), Unloaded);
    EXPECT_TRUE(sky.skies().isEmpty());
}

TEST_F(ZoneSkyTest, GameKeepsItsSkyWhenAnotherFailsToLoad)
{
    EXPECT_EQ(game->sky(), nullptr);
    EXPECT_FALSE(game->loadSky(dir()));
    EXPECT_EQ(game->sky(), nullptr);

    SkyArchiveWriter writer;
    SkyAssets::addLayer(writer, 1, 1, 4, qRgb(200, 0, 0));
    ASSERT_TRUE(writer.writeFile(dir()));
    ASSERT_TRUE(game->loadSky(dir()));
    ZoneSky *first = game->sky();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->skies().size(), 1);

    QTemporaryDir empty;
    EXPECT_FALSE(game->loadSky(empty.path()));
    EXPECT_EQ(game->sky(), first);

    // The writer still holds sky 1, so the rewritten archive has two skies.
    SkyAssets::addLayer(writer, 2, 1, 4, qRgb(0, 200, 0));
    ASSERT_TRUE(writer.writeFile(dir()));
    ASSERT_TRUE(game->loadSky(dir()));
    // The old pointer is not compared here, because the sky behind it may be gone after a
    // successful load.
    ASSERT_NE(game->sky(), nullptr);
    EXPECT_EQ(game->sky()->skies().size(), 2);

    game->clear();
    EXPECT_EQ(game->sky(), nullptr);
}

} // namespace
