/*
 * Loads a small zone archive into a test zone and checks the object actors that result: their
 * meshes, packs and bounds, and their presence in the zone's index. The fixture borrows the zone
 * and its objects from the test host. Its load helper writes the archive to a temporary directory
 * and loads it, so a test calls it before it looks at placed objects. Tests of ground spawns and
 * equipment then load a second pack through the host, which the zone's objects search by model
 * name.
 */
#include "ObjectAssets.h"
#include "TestZone.h"
#include "tests/support/TestPackHost.h"

#include "core/catalogue/ObjectInfo.h"
#include "core/math/Frustum.h"
#include "game/actors/ZoneActors.h"
#include "game/objects/ObjectActor.h"
#include "game/objects/ZoneObjects.h"
#include "game/pack/GamePacks.h"
#include "game/pack/ObjectPack.h"
#include "game/world/OctreeIndex.h"
#include "game/zone/Zone.h"
#include "tests/support/VecNear.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Callback for the index's findVisible(). The cast is unchecked, so the pointer passed along must
// be the address of a QVector<Actor *>.
void collect(Actor *actor, void *list)
{
    static_cast<QVector<Actor *> *>(list)->append(actor);
}

class ZoneObjectsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        zone = host.zone();
        objects = zone->objects();
    }

    bool loadObjectZone()
    {
        // The capture spans both steps and ends before the return, whether they succeed or not. If
        // the archive can't be written, the load isn't tried.
        testing::internal::CaptureStderr();
        const bool ok = ObjectAssets::objectZone("kitzone").writeFile(dir()) &&
                        zone->load(dir(), QString("kitzone"));
        loadOutput = testing::internal::GetCapturedStderr();
        return ok;
    }

    // Everything in the zone's index but the zone's lights.
    QVector<Actor *> indexed() const
    {
        // A vector rather than a set, so an actor reported twice stays in twice and count() can
        // show it.
        QVector<Actor *> found;
        zone->actors()->index()->findVisible(Frustum(), collect, &found, false);
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [](Actor *a) { return a->type() == Actor::Light; }),
                    found.end());
        return found;
    }

    QString dir() const { return assets.path(); }

    // Declared before the host, so the directory is removed only after the host is destroyed.
    QTemporaryDir assets;
    TestPackHost host;
    Zone *zone = nullptr;
    ZoneObjects *objects = nullptr;
    std::string loadOutput;
};

TEST_F(ZoneObjectsTest, LoadPlacesTheObjectsOfTheZonePack)
{
    ASSERT_TRUE(loadObjectZone());
    EXPECT_EQ(objects->state(), Loaded);
    ASSERT_NE(objects->pack(), nullptr);
    EXPECT_EQ(objects->pack()->name(), "kitzone_obj.wld");
    EXPECT_EQ(objects->pack()->models().keys(), QStringList({"ROCK", "TREE"}));
    // A placement whose model is missing is reported and left out; the load as a whole still
    // succeeds.
    EXPECT_NE(loadOutput.find("Actor 'GHOST' not found"), std::string::npos) << loadOutput;

    const QVector<ObjectActor *> &placed = objects->objects();
    // Fatal on a mismatch, because the loop below uses the same index for the four expected names.
    ASSERT_EQ(placed.size(), 4);
    // The placed objects keep this order, trees before rocks, while the model keys above come out
    // sorted.
    const char *models[] = {"TREE", "TREE", "ROCK", "ROCK"};
    for (int i = 0; i < placed.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(placed[i]->mesh(), objects->pack()->models().value(models[i]));
        EXPECT_EQ(placed[i]->pack(), objects->pack());
        EXPECT_TRUE(placed[i]->isIndexed());
        EXPECT_FALSE(placed[i]->isGroundSpawn());
    }
    // Both trees share one mesh, yet only the first has colors, so colors belong to the placed
    // actor and not to the model.
    EXPECT_EQ(placed[0]->colors().size(), 4);
    EXPECT_TRUE(placed[1]->colors().isEmpty());
    // The square of side 4, stretched along x and then turned onto y.
    EXPECT_TRUE(vecNear(placed[1]->boundsAA().low, vec3(13, 1, 1)));
    // The side of 4 is stretched to 8 along x and the turn moves that length to y: 9 - 1 = 8 in y,
    // 17 - 13 = 4 in x, and flat at z = 1.
    EXPECT_TRUE(vecNear(placed[1]->boundsAA().high, vec3(17, 9, 1)));

    // The terrain's bounds, grown to the object outside them.
    EXPECT_TRUE(vecNear(objects->bounds().low, vec3(-42, -1, -1)));
    EXPECT_TRUE(vecNear(objects->bounds().high, vec3(31, 11, 60)));

    // Each placed object is in the index exactly once.
    QVector<Actor *> found = indexed();
    // Together with the count of one for each object below, equal sizes rule out both double
    // entries and stray actors.
    ASSERT_EQ(found.size(), placed.size());
    for (ObjectActor *object : placed)
        EXPECT_EQ(found.count(object), 1);
}

TEST_F(ZoneObjectsTest, MissingObjectFilesFailTheZoneLoad)
{
    const struct
    {
        const char *name;
        // Changes the writer's settings before the archive is written. The lambdas capture
        // nothing, so they convert to this plain function pointer.
        void (*damage)(ZoneArchiveWriter &);
    } cases[] = {
        {"no objects.wld", [](ZoneArchiveWriter &w) { w.setWriteObjectsWld(false); }},
        {"no object archive", [](ZoneArchiveWriter &w) { w.setWriteObjectArchive(false); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so files written for one case can't make the next one
        // load.
        QTemporaryDir caseDir;
        ZoneArchiveWriter writer = ObjectAssets::objectZone("kitzone");
        c.damage(writer);
        ASSERT_TRUE(writer.writeFile(caseDir.path()));
        QStringList failed;
        // Context of the connection. It is destroyed before the list the lambda refers to, which
        // ends the connection while that list still exists.
        QObject receiver;
        QObject::connect(zone, &Zone::loadFailed, &receiver,
                         [&failed](QString name) { failed << name; });
        EXPECT_FALSE(zone->load(caseDir.path(), QString("kitzone")));
        EXPECT_EQ(failed, QStringList({"kitzone"}));
        EXPECT_EQ(objects->pack(), nullptr);
        EXPECT_TRUE(objects->objects().isEmpty());
        // The cases share one zone, so a failed load is unloaded before the next attempt.
        zone->unload();
    }
}

TEST_F(ZoneObjectsTest, GroundSpawnsComeFromTheSharedPacks)
{
    ASSERT_TRUE(loadObjectZone());
    ASSERT_TRUE(ObjectAssets::writeEquipment(dir()));
    ObjectPack *equipment = host.packs()->loadObjects(QDir(dir()).filePath("gequip.s3d"));
    ASSERT_NE(equipment, nullptr);

    ObjectInfo info;
    // The lookup drops the _ACTORDEF suffix: this name finds the model IT63, and the warning
    // further down names just TREE.
    info.name = "IT63_ACTORDEF";
    info.position = vec3(100, 5, 1);
    ObjectActor *spawn = objects->createObject(info);
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(spawn->mesh(), equipment->models().value("IT63"));
    EXPECT_EQ(spawn->pack(), equipment);
    EXPECT_TRUE(spawn->isGroundSpawn());
    EXPECT_TRUE(spawn->isIndexed());
    // New spawns go to the end, behind the four objects placed by the load.
    EXPECT_EQ(objects->objects().last(), spawn);
    EXPECT_EQ(indexed().count(spawn), 1);
    // Only x grows, from 31 to 102, since the spawn stands at x = 100. Its y of 5 and z of 1 lie
    // inside the old bounds.
    EXPECT_TRUE(vecNear(objects->bounds().high, vec3(102, 11, 60)));

    // The zone's own models are not ground spawns.
    testing::internal::CaptureStderr();
    info.name = "TREE_ACTORDEF";
    EXPECT_EQ(objects->createObject(info), nullptr);
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("warning: could not find model for object 'TREE'."), std::string::npos)
        << output;
    // The four placed objects and the one spawn; the failed call added nothing.
    EXPECT_EQ(objects->objects().size(), 5);
}

TEST_F(ZoneObjectsTest, EquipmentBelongsToTheCaller)
{
    ASSERT_TRUE(loadObjectZone());
    ASSERT_TRUE(ObjectAssets::writeEquipment(dir()));
    ObjectPack *equipment = host.packs()->loadObjects(QDir(dir()).filePath("gequip.s3d"));
    ASSERT_NE(equipment, nullptr);

    // The number becomes the model name, 15 giving IT15. The zone keeps no record of the item, in
    // its list or its index, so the unique_ptr has to delete it.
    std::unique_ptr<ObjectActor> item(objects->createEquip(15));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->mesh(), equipment->models().value("IT15"));
    EXPECT_EQ(item->pack(), equipment);
    EXPECT_TRUE(item->isEquipment());
    EXPECT_FALSE(item->isIndexed());
    EXPECT_FALSE(objects->objects().contains(item.get()));
    EXPECT_EQ(indexed().count(item.get()), 0);

    testing::internal::CaptureStderr();
    EXPECT_EQ(objects->createEquip(99), nullptr);
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("warning: could not find model for object 'IT99'."), std::string::npos)
        << output;
}

TEST_F(ZoneObjectsTest, UnloadDropsObjectsAndPack)
{
    ASSERT_TRUE(loadObjectZone());
    zone->unload();
    EXPECT_EQ(objects->state(), Unloaded);
    EXPECT_EQ(objects->pack(), nullptr);
    EXPECT_TRUE(objects->objects().isEmpty());
    EXPECT_TRUE(objects->visibleObjects().isEmpty());
    // The index goes with the unload, so indexed() must not be called again until another load has
    // made a new one.
    EXPECT_EQ(zone->actors()->index(), nullptr);

    // A second load builds them again, in a new index.
    ASSERT_TRUE(loadObjectZone());
    EXPECT_EQ(objects->objects().size(), 4);
    // Four and not eight: nothing of the first load is carried over.
    EXPECT_EQ(indexed().size(), 4);
}

} // namespace
