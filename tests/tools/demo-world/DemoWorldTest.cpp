#include "IsolatedSettings.h"

#include "core/animation/Skeleton.h"
#include "core/catalogue/ZoneInfo.h"
#include "core/model/ZoneList.h"
#include "core/pfs/PFSArchive.h"
#include "core/wld/WLDData.h"
#include "core/wld/fragments/RegionTypeFragment.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/model/CharacterModel.h"
#include "game/objects/ZoneObjects.h"
#include "game/pack/CharacterPack.h"
#include "game/pack/GamePacks.h"
#include "game/pack/ObjectPack.h"
#include "game/zone/RegionActor.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneTerrain.h"
#include "programs/tarvane-assets/AssetTool.h"
#include "tools/demo-world/DemoWorld.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DemoWorldTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        assets = new QTemporaryDir();
        DemoWorld world(assets->path());
        written = world.write();
    }

    static void TearDownTestSuite()
    {
        delete assets;
        assets = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(written);
        game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
        game->setAssetPath(assets->path());
    }

    QString path(const QString &file) const { return QDir(assets->path()).filePath(file); }

    static QTemporaryDir *assets;
    static bool written;
    IsolatedSettings settings;
    std::unique_ptr<Game> game;
};

QTemporaryDir *DemoWorldTest::assets = nullptr;
bool DemoWorldTest::written = false;

TEST_F(DemoWorldTest, TheZoneListOffersBothZones)
{
    QStringList names;
    for (const ZoneInfo &info : game->zones()->items())
        names.append(info.shortName);
    EXPECT_TRUE(names.contains(DemoWorld::VALLEY));
    EXPECT_TRUE(names.contains(DemoWorld::CAVE));
}

TEST_F(DemoWorldTest, BothZonesLoadWithTerrainObjectsLightsAndSounds)
{
    const struct
    {
        const char *zone;
        unsigned minRegions;
        int minObjects;
    } cases[] = {{DemoWorld::VALLEY, 16, 30}, {DemoWorld::CAVE, 4, 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        Zone *zone = game->zone();
        ASSERT_TRUE(zone->load(assets->path(), QString(c.zone)));
        ZoneTerrain *terrain = zone->terrain();
        EXPECT_GE(terrain->regionCount(), c.minRegions);
        for (unsigned r = 1; r <= terrain->regionCount(); r++)
            EXPECT_NE(terrain->regionActor(r), nullptr) << "region " << r;
        EXPECT_GE(zone->objects()->objects().size(), c.minObjects);
        EXPECT_FALSE(zone->lights().isEmpty());
        EXPECT_FALSE(zone->soundTriggers().isEmpty());
        // The safe point lies inside the terrain, so the viewer starts on the ground.
        EXPECT_NE(terrain->findRegionID(zone->info().safePosition), 0u);
        zone->unload();
    }
}

TEST_F(DemoWorldTest, TheRegionTreeFindsTheRegionOfEveryCellCentre)
{
    ASSERT_TRUE(game->zone()->load(assets->path(), QString(DemoWorld::VALLEY)));
    ZoneTerrain *terrain = game->zone()->terrain();
    for (unsigned r = 1; r <= terrain->regionCount(); r++) {
        RegionActor *region = terrain->regionActor(r);
        ASSERT_NE(region, nullptr);
        const AABox &box = region->boundsAA();
        const vec3 centre = (box.low + box.high) * 0.5f;
        EXPECT_EQ(terrain->findRegionID(centre), r);
    }
}

TEST_F(DemoWorldTest, ZonePointRegionsJoinTheTwoZones)
{
    const struct
    {
        const char *zone;
        const char *destination;
        unsigned point;
        int minWater;
    } cases[] = {{DemoWorld::VALLEY, DemoWorld::CAVE, DemoWorld::GATE_POINT, 2},
                 {DemoWorld::CAVE, DemoWorld::VALLEY, DemoWorld::RETURN_POINT, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        ASSERT_TRUE(game->zone()->load(assets->path(), QString(c.zone)));
        ZoneTerrain *terrain = game->zone()->terrain();
        int water = 0;
        QVector<RegionActor *> gates;
        for (unsigned r = 1; r <= terrain->regionCount(); r++) {
            RegionActor *region = terrain->regionActor(r);
            water += region->regionType() == WaterRegion ? 1 : 0;
            if (region->regionType() == ZonePointRegion)
                gates.append(region);
        }
        EXPECT_GE(water, c.minWater);
        ASSERT_EQ(gates.size(), 1);
        EXPECT_EQ(gates[0]->zonePointID(), c.point);
        // Beside the region's own zone point, the region type's name carries the number of the
        // zone it leads to.
        ZoneInfo destination;
        ASSERT_TRUE(destination.findByName(c.destination));
        EXPECT_EQ(DemoWorld::zonePointName(destination.zoneID, c.point),
                  QString("DRNTP%1%2_ZONE")
                      .arg(destination.zoneID, 5, 10, QLatin1Char('0'))
                      .arg(c.point, 6, 10, QLatin1Char('0')));
        PFSArchive archive(path(QString(c.zone) + ".s3d"));
        ASSERT_TRUE(archive.isOpen());
        std::unique_ptr<WLDData> wld(WLDData::fromArchive(&archive, QString(c.zone) + ".wld"));
        ASSERT_NE(wld, nullptr);
        EXPECT_NE(wld->findFragment(RegionTypeFragment::KIND,
                                    DemoWorld::zonePointName(destination.zoneID, c.point)),
                  nullptr);
        game->zone()->unload();
    }
}

TEST_F(DemoWorldTest, TheSharedCharactersHaveSkinsAndMovementAnimations)
{
    CharacterPack *pack = game->packs()->loadCharacters(path("global_chr.s3d"), QString(), true);
    ASSERT_NE(pack, nullptr);
    for (const char *code : {"HUM", "ELF"}) {
        SCOPED_TRACE(code);
        CharacterModel *model = pack->models().value(code);
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->skeleton(), nullptr);
        EXPECT_GE(model->skins().size(), 2);
        EXPECT_NE(model->skins().value(1), nullptr);
        for (const char *animation : {"P01", "L01", "L02", "L03"})
            EXPECT_TRUE(model->skeleton()->animations().contains(animation)) << animation;
    }
}

TEST_F(DemoWorldTest, TheSharedPacksHoldAHeldItemAndTheCapsule)
{
    ObjectPack *equipment = game->packs()->loadObjects(path("gequip.s3d"));
    ASSERT_NE(equipment, nullptr);
    EXPECT_NE(equipment->models().value("IT1"), nullptr);
    EXPECT_TRUE(game->packs()->loadBuiltinOjects(assets->path()));
    EXPECT_NE(game->packs()->capsule(), nullptr);
    EXPECT_TRUE(game->loadSky(assets->path()));
}

TEST_F(DemoWorldTest, EveryArchiveLists)
{
    const QStringList archives = QDir(assets->path()).entryList({"*.s3d"}, QDir::Files);
    EXPECT_GE(archives.size(), 8);
    for (const QString &name : archives) {
        SCOPED_TRACE(name.toStdString());
        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        AssetTool tool(&out, &err);
        EXPECT_EQ(tool.run({"list", path(name)}), int(AssetTool::RESULT_OK))
            << err.data().toStdString();
        EXPECT_TRUE(out.data().contains(".wld"));
    }
}

} // namespace
