#include "TestZone.h"

#include "core/pfs/PFSArchive.h"
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/fragments/ActorFragment.h"
#include "core/wld/fragments/MeshLightingDefFragment.h"
#include "core/wld/fragments/MeshLightingFragment.h"
#include "tests/support/VecNear.h"
#include "tools/assetkit/ZoneArchiveWriter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The placed objects are read by the zone's object loader, which this build does not have
// yet; so the file is checked here as the core reader sees it.
TEST(ZoneArchiveWriterTest, ObjectsFilePlacesActorsByModelName)
{
    ZoneArchiveWriter writer = stripZone("kitzone");
    ZoneArchiveWriter::PlacedObject tree;
    tree.model = "TREE";
    tree.location = vec3(1, 2, 3);
    tree.rotation = vec3(0, 0, 90);
    tree.scale = vec3(2, 2, 1);
    tree.colors = {0xFF102030u, 0xFF405060u};
    writer.addObject(tree);
    ZoneArchiveWriter::PlacedObject rock;
    rock.model = "ROCK";
    writer.addObject(rock);

    QTemporaryDir dir;
    ASSERT_TRUE(writer.writeFile(dir.path()));
    PFSArchive archive(dir.path() + "/kitzone.s3d");
    ASSERT_TRUE(archive.isOpen());
    std::unique_ptr<WLDData> wld(WLDData::fromArchive(&archive, "objects.wld"));
    ASSERT_NE(wld, nullptr);

    const WLDFragmentArray<ActorFragment> actors = wld->table()->byClass<ActorFragment>();
    ASSERT_EQ(actors.count(), 2u);
    EXPECT_EQ(actors[0]->def.name(), "TREE_ACTORDEF");
    EXPECT_TRUE(vecNear(actors[0]->location, vec3(1, 2, 3)));
    EXPECT_TRUE(vecNear(actors[0]->rotation, vec3(0, 0, 90)));
    EXPECT_TRUE(vecNear(actors[0]->scale, vec3(2, 2, 1)));
    ASSERT_NE(actors[0]->lighting, nullptr);
    ASSERT_NE(actors[0]->lighting->def, nullptr);
    EXPECT_EQ(actors[0]->lighting->def->colors, QVector<quint32>({0xFF102030u, 0xFF405060u}));
    EXPECT_EQ(actors[1]->def.name(), "ROCK_ACTORDEF");
    EXPECT_EQ(actors[1]->lighting, nullptr);

    // The texture of the terrain material is stored next to the WLD files.
    EXPECT_TRUE(archive.files().contains("grass0.bmp"));
}

} // namespace
