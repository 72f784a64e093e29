/*
 * Writes the demo world once for the suite and reads it back through the game's own loaders, to
 * show that the archives hold what the game looks for. The folder and the result of writing it are
 * static, while SetUp() makes a new Game over that folder for each test. Some tests load a zone
 * and walk its regions, others take models from the shared packs and work out bone and polygon
 * positions on the CPU, and the last runs the asset tool on each archive. No render context is
 * initialised here.
 */
#include "IsolatedSettings.h"

#include "core/animation/Animation.h"
#include "core/animation/Skeleton.h"
#include "core/catalogue/ZoneInfo.h"
#include "core/model/ZoneList.h"
#include "core/pfs/PFSArchive.h"
#include "core/wld/WLDData.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "core/wld/fragments/RegionTypeFragment.h"
#include "game/actors/CharacterActor.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/model/CharacterModel.h"
#include "game/model/WLDMesh.h"
#include "game/model/WLDModelSkin.h"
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
#include <QMap>
#include <QPair>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Tests share the written files but not the game, so a zone or pack that one test loads is not
// left in the next one's game.
class DemoWorldTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        assets = new QTemporaryDir();
        DemoWorld world(assets->path());
        // Only remembered here; SetUp() turns a failed write into a failure of each test.
        written = world.write();
    }

    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the folder and the archives in it.
        delete assets;
        assets = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no test meets a null
        // game.
        ASSERT_TRUE(written);
        game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
        game->setAssetPath(assets->path());
    }

    QString path(const QString &file) const { return QDir(assets->path()).filePath(file); }

    // The shared archive's characters by code; null for one that did not load with a skeleton.
    QMap<QString, const CharacterModel *> sharedCharacters()
    {
        CharacterPack *pack =
            game->packs()->loadCharacters(path("global_chr.s3d"), QString(), true);
        QMap<QString, const CharacterModel *> models;
        for (const char *code : {"HUM", "ELF"}) {
            const CharacterModel *model = pack ? pack->models().value(code) : nullptr;
            // Both codes get an entry even when loading failed. Callers loop over the map and
            // assert on each value, so a missing character fails the test instead of being passed
            // over.
            models[code] = model && model->skeleton() ? model : nullptr;
        }
        return models;
    }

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
    // The numbers are lower bounds, so the demo world can grow without a change here.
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
        // Regions are numbered from 1 up to and including the count; 0 is what findRegionID()
        // gives for a point in no region, as the check on the safe point below relies on.
        for (unsigned r = 1; r <= terrain->regionCount(); r++)
            EXPECT_NE(terrain->regionActor(r), nullptr) << "region " << r;
        EXPECT_GE(zone->objects()->objects().size(), c.minObjects);
        EXPECT_FALSE(zone->lights().isEmpty());
        EXPECT_FALSE(zone->soundTriggers().isEmpty());
        // The safe point lies inside the terrain, so the viewer starts on the ground.
        EXPECT_NE(terrain->findRegionID(zone->info().safePosition), 0u);
        // The same Zone object loads the next case, so it is emptied first.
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
        // The midpoint of the box: corners (0, 0, 0) and (10, 20, 4) give (5, 10, 2). The tree
        // must lead from there back to the number under which the region was fetched, which ties
        // the tree's leaves to the region list.
        const vec3 centre = (box.low + box.high) * 0.5f;
        EXPECT_EQ(terrain->findRegionID(centre), r);
    }
}

TEST_F(DemoWorldTest, ZonePointRegionsJoinTheTwoZones)
{
    // Each zone must lead to the other through its own point number. The cave's 0 means that no
    // water is asked of it.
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
        // Fatal, because the next line reads the first gate.
        ASSERT_EQ(gates.size(), 1);
        EXPECT_EQ(gates[0]->zonePointID(), c.point);
        // Beside the region's own zone point, the region type's name carries the number of the
        // zone it leads to.
        ZoneInfo destination;
        ASSERT_TRUE(destination.findByName(c.destination));
        // The expected name is spelled out here so that zonePointName() is not only compared with
        // itself. Zone 7 and point 12 would give DRNTP00007000012_ZONE, with five digits for the
        // zone and six for the point.
        EXPECT_EQ(DemoWorld::zonePointName(destination.zoneID, c.point),
                  QString("DRNTP%1%2_ZONE")
                      .arg(destination.zoneID, 5, 10, QLatin1Char('0'))
                      .arg(c.point, 6, 10, QLatin1Char('0')));
        // Reads the zone's archive directly, beside the loaded zone, to find the region type
        // fragment by its name.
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
        // value() gives null when there is no such skin, so this fails cleanly where an index
        // might not.
        EXPECT_NE(model->skins().value(1), nullptr);
        for (const char *animation : {"P01", "L01", "L02", "L03"})
            EXPECT_TRUE(model->skeleton()->animations().contains(animation)) << animation;
    }
}

TEST_F(DemoWorldTest, TheCharactersCarryEveryAttachmentPoint)
{
    const QMap<QString, const CharacterModel *> models = sharedCharacters();
    for (auto it = models.constBegin(); it != models.constEnd(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const CharacterModel *model = it.value();
        ASSERT_NE(model, nullptr);
        // Each animation is asked, not just the pose, since an attachment point without a track in
        // one of them would be missing while it plays. A negative track number means not found.
        for (Animation *animation : model->skeleton()->animations()) {
            SCOPED_TRACE(animation->name().toStdString());
            for (int point = 0; point < CharacterActor::ATTACH_POINTS; point++)
                EXPECT_GE(animation->findTrack(CharacterActor::trackName(point)), 0) << point;
        }
        // The head point stands above everything but the hat of the hooded skin.
        QVector<BoneTransform> rest(model->skeleton()->nodeCount());
        // Fills one transform per skeleton node from frame 0 of the pose. The track number found
        // next is used as an index into the same list.
        ASSERT_TRUE(model->skeleton()->pose()->transformationsAtFrame(rest, 0));
        const int head = model->skeleton()->pose()->findTrack("HEAD_POINT");
        // The second part of skin 0. The bone of its first vertex group is applied to the whole
        // part, which holds only while the part hangs from a single bone.
        const MeshDefFragment *face = model->skin(0)->parts().value(1)->def();
        ASSERT_NE(face, nullptr);
        float top = -1e9f;
        for (int v = 0; v < face->vertexCount(); v++) {
            const vec3 p = face->vertex(v) + face->center;
            top = std::max(top, rest[face->vertexPieces.value(0).index].map(p).z);
        }
        // The head point may sit level with the highest vertex or less than 0.5 above it: with a
        // top of 5.8, anything from 5.8 up to but not including 6.3 passes.
        EXPECT_GE(rest[head].location.z, top);
        EXPECT_LT(rest[head].location.z, top + 0.5f);
    }
}

// Every bone's vertices are joined to those of the bone it hangs from by polygons, and as the
// characters move those polygons stretch a little but never tear apart.
TEST_F(DemoWorldTest, TheCharactersBendAtEveryJointWithoutGaps)
{
    const QMap<QString, const CharacterModel *> models = sharedCharacters();
    for (auto it = models.constBegin(); it != models.constEnd(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const CharacterModel *model = it.value();
        ASSERT_NE(model, nullptr);
        const Skeleton *skeleton = model->skeleton();
        const MeshDefFragment &body = *model->mainMesh()->def();
        // Spreads the vertex groups out to one bone number per vertex. A group of 3 for bone 5
        // followed by a group of 2 for bone 7 gives 5, 5, 5, 7, 7.
        QVector<int> boneOf;
        for (const MeshDefFragment::Group &piece : body.vertexPieces) {
            for (int k = 0; k < piece.count; k++)
                boneOf.append(piece.index);
        }
        // The groups must cover the vertices exactly, as the list is indexed by vertex number from
        // here on.
        ASSERT_EQ(boneOf.size(), body.vertexCount());

        // Polygons that join the vertices of two bones, by the pair of bones.
        QSet<QPair<int, int>> joined;
        QVector<int> joints;
        for (int p = 0; p + 2 < body.indices.size(); p += 3) {
            // The three edges of a triangle: corners 0 to 1, 1 to 2 and 2 back to 0.
            for (int e = 0; e < 3; e++) {
                const int a = boneOf[body.indices[p + e]],
                          b = boneOf[body.indices[p + (e + 1) % 3]];
                if (a != b) {
                    // Stored with the smaller bone first, so that an edge from 7 to 5 and one from
                    // 5 to 7 are the same pair.
                    joined.insert(qMakePair(std::min(a, b), std::max(a, b)));
                    // Added once per crossing edge, so a triangle can be listed two or three
                    // times; that only repeats its check.
                    joints.append(p);
                }
            }
        }
        QSet<int> withVertices(boneOf.begin(), boneOf.end());
        const QVector<SkeletonNode> tree = skeleton->tree();
        for (int parent = 0; parent < tree.size(); parent++) {
            for (quint32 child : tree[parent].children) {
                // A bone that moves no vertices has nothing to join and is passed over. The lookup
                // below puts the parent first, so it relies on a parent having a lower number than
                // its children.
                if (withVertices.contains(parent) && withVertices.contains(int(child))) {
                    EXPECT_TRUE(joined.contains(qMakePair(parent, int(child))))
                        << tree[int(child)].name.name().toStdString();
                }
            }
        }

        // Places each vertex by its one bone, with no blending of weights. Vertices are stored
        // relative to the mesh's centre, which is added before the bone's transform is applied.
        auto skin = [&](const QVector<BoneTransform> &bones) {
            QVector<vec3> out;
            for (int v = 0; v < body.vertexCount(); v++)
                out.append(bones[boneOf[v]].map(body.vertex(v) + body.center));
            return out;
        };
        auto longestEdge = [&](const QVector<vec3> &at, int p) {
            float longest = 0.0f;
            for (int e = 0; e < 3; e++) {
                const vec3 d = at[body.indices[p + e]] - at[body.indices[p + (e + 1) % 3]];
                longest = std::max(longest, std::sqrt(d.lengthSquared()));
            }
            return longest;
        };
        QVector<BoneTransform> bones(skeleton->nodeCount());
        ASSERT_TRUE(skeleton->pose()->transformationsAtFrame(bones, 0));
        // Taken before the loop, which overwrites bones with each frame.
        const QVector<vec3> rest = skin(bones);
        for (Animation *animation : skeleton->animations()) {
            for (unsigned frame = 0; frame < animation->frameCount(); frame++) {
                ASSERT_TRUE(animation->transformationsAtFrame(bones, frame));
                const QVector<vec3> posed = skin(bones);
                for (int p : joints) {
                    // An edge may double in length, plus a fixed 0.05 that keeps very short edges
                    // from failing over tiny movements. A longest edge of 0.3 at rest must stay
                    // below 0.65, and one of 0.01 below 0.07.
                    ASSERT_LT(longestEdge(posed, p), 2.0f * longestEdge(rest, p) + 0.05f)
                        << animation->name().toStdString() << " frame " << frame;
                }
            }
        }
    }
}

TEST_F(DemoWorldTest, TheCaveWallIsTooSteepToClimb)
{
    // From just above the floor to well over a character's reach no part of the wall lies
    // within 57 degrees of up (the 50 that count as ground, and a margin); most of it stands
    // near upright.
    Zone *zone = game->zone();
    ASSERT_TRUE(zone->load(assets->path(), QString(DemoWorld::CAVE)));
    ZoneTerrain *terrain = zone->terrain();
    int wall = 0, steep = 0;
    for (unsigned r = 1; r <= terrain->regionCount(); r++) {
        const MeshDefFragment *def = terrain->regionActor(r)->mesh()->def();
        for (int p = 0; p + 2 < def->indices.size(); p += 3) {
            const vec3 a = def->vertex(def->indices[p]) + def->center;
            const vec3 b = def->vertex(def->indices[p + 1]) + def->center;
            const vec3 c = def->vertex(def->indices[p + 2]) + def->center;
            // The mean height of the corners decides whether a polygon counts as wall, so one that
            // only partly reaches into the range can be in or out.
            const float z = (a.z + b.z + c.z) / 3.0f;
            if (z < -1.5f || z > 18.0f)
                continue;
            // For a unit normal, z is the cosine of its angle from straight up. The limit of 0.545
            // is the cosine of 57 degrees, so a slope with 0.6, about 53 degrees, would fail. The
            // absolute value makes the order of the corners irrelevant.
            const vec3 n = vec3::cross(b - a, c - a).normalized();
            EXPECT_LT(std::fabs(n.z), 0.545f) << "region " << r << " at " << a.x << ", " << a.y;
            wall++;
            // 0.26 is about the cosine of 75 degrees, so these polygons lean at most 15 degrees
            // from upright.
            steep += std::fabs(n.z) < 0.26f ? 1 : 0;
        }
    }
    // Without a minimum, a cave with no polygons in the height range would pass the slope check
    // unseen.
    EXPECT_GT(wall, 100);
    // Whole-number arithmetic: of 120 wall polygons more than 90 must be steep.
    EXPECT_GT(steep, wall * 3 / 4) << "within 15 degrees of upright";
    zone->unload();
}

TEST_F(DemoWorldTest, TheSharedPacksHoldAHeldItemAndTheCapsule)
{
    ObjectPack *equipment = game->packs()->loadObjects(path("gequip.s3d"));
    ASSERT_NE(equipment, nullptr);
    EXPECT_NE(equipment->models().value("IT1"), nullptr);
    // Has to come before the capsule is asked for in the next check.
    EXPECT_TRUE(game->packs()->loadBuiltinOjects(assets->path()));
    EXPECT_NE(game->packs()->capsule(), nullptr);
    EXPECT_TRUE(game->loadSky(assets->path()));
}

TEST_F(DemoWorldTest, EveryArchiveLists)
{
    const QStringList archives = QDir(assets->path()).entryList({"*.s3d"}, QDir::Files);
    // Keeps the loop from passing on an empty or half-written folder.
    EXPECT_GE(archives.size(), 8);
    for (const QString &name : archives) {
        SCOPED_TRACE(name.toStdString());
        // Memory buffers take the place of the tool's output and error streams, so its listing can
        // be searched and its errors shown on failure.
        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        AssetTool tool(&out, &err);
        EXPECT_EQ(tool.run({"list", path(name)}), int(AssetTool::RESULT_OK))
            << err.data().toStdString();
        // Whatever else an archive holds, its listing must name at least one .wld file.
        EXPECT_TRUE(out.data().contains(".wld"));
    }
}

} // namespace
