/*
 * Checks how the terrain turns points, spheres and view frustums into regions, without uploading
 * or drawing anything. Each test describes a zone with an archive writer, writes it to a temporary
 * directory, loads it through the host's zone and then queries the terrain. Region numbers start
 * at 1 and 0 stands for no region; the nodes of the region tree are numbered the same way. Several
 * tests hand in trees, names or indices that lead nowhere, to pin down what is ignored.
 */
#include "TestZone.h"
#include "tests/support/TestPackHost.h"

#include "core/math/Frustum.h"
#include "core/math/Sphere.h"
#include "game/model/WLDMesh.h"
#include "game/zone/RegionActor.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneTerrain.h"
#include "tests/support/VecNear.h"

#include "core/wld/fragments/MeshDefFragment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Node = RegionTreeFragment::Node;

// A node with a region number ends the walk down the tree, so the children keep their defaults.
Node leaf(quint32 region)
{
    Node node;
    node.region = region;
    return node;
}

// Splits on x = at: x ≥ at goes to left.
Node splitX(float at, quint32 left, quint32 right)
{
    Node node;
    node.normal = vec3(1, 0, 0);
    // The side is the sign of dot(normal, point) + distance. With at = 20, x = 25 gives 5 and goes
    // left, x = 19 gives -1 and goes right, and x = 20 gives 0, which counts as left.
    node.distance = -at;
    // Children are node numbers counted from 1 in the order of the list; 0 means there is no
    // child.
    node.left = left;
    node.right = right;
    return node;
}

// Direction is 1 or -1. The far plane at 100 reaches past both ends of the 30 unit strip, so
// distance does not hide a region from an eye near it.
Frustum lookingAlongX(const vec3 &eye, float direction)
{
    Frustum frustum;
    frustum.setEye(eye);
    frustum.setFocus(eye + vec3(direction, 0, 0));
    frustum.setUp(vec3(0, 0, 1));
    frustum.setAspect(1.0f);
    frustum.setFarPlane(100.0f);
    frustum.update();
    return frustum;
}

// Keeps the order of the list, so comparisons with the result check order as well as content.
std::vector<unsigned> numbers(const QVector<RegionActor *> &regions)
{
    std::vector<unsigned> out;
    for (const RegionActor *region : regions)
        out.push_back(region->mesh()->partID());
    return out;
}

class ZoneTerrainTest : public testing::Test
{
protected:
    // Loads the zone that the writer describes; the terrain then belongs to the host's zone.
    ZoneTerrain *load(const ZoneArchiveWriter &writer)
    {
        // The load is tried only after the archive was written. Either failure gives null, which
        // the tests assert on before they use the terrain.
        if (!writer.writeFile(assets.path()) ||
            !host.zone()->load(assets.path(), writer.zoneName()))
            return nullptr;
        return host.zone()->terrain();
    }

    // Declared before the host, so the directory outlasts the zone that was loaded from it.
    QTemporaryDir assets;
    TestPackHost host;
};

TEST_F(ZoneTerrainTest, RegionTreeFindsTheRegionOfAPoint)
{
    ZoneTerrain *terrain = load(stripZone("kitzone"));
    ASSERT_NE(terrain, nullptr);
    // A point on a border belongs to the higher region: x = 10 is in region 2. The tree has splits
    // but no outer walls, so -50 still falls in region 1 and 500 in region 3.
    const struct
    {
        float x;
        unsigned region;
    } cases[] = {{5, 1}, {-50, 1}, {10, 2}, {19.9f, 2}, {20, 3}, {500, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(terrain->findRegionID(vec3(c.x, 5, 0)), c.region);
        ASSERT_NE(terrain->findRegionActor(vec3(c.x, 5, 0)), nullptr);
        EXPECT_EQ(terrain->findRegionActor(vec3(c.x, 5, 0)), terrain->regionActor(c.region));
    }
    // Actors are looked up by the number counted from 1, so 0 and 4 lie just outside the three
    // regions and must give null.
    EXPECT_EQ(terrain->regionActor(0), nullptr);
    EXPECT_EQ(terrain->regionActor(4), nullptr);
}

TEST_F(ZoneTerrainTest, TreesThatLeadNowhereGiveRegionZero)
{
    ZoneArchiveWriter writer = stripZone("kitzone");
    // x ≥ 0: region 1; x < 0: no node. x ≥ 100 walks into a loop, x ≥ 50 past the nodes.
    writer.setRegionTree({splitX(0, 2, 0), splitX(50, 3, 4), splitX(100, 1, 9), leaf(1)});
    ZoneTerrain *terrain = load(writer);
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->findRegionID(vec3(-1, 0, 0)), 0u);
    // Node 1 sends x = 10 to node 2, which sends it right to node 4, the leaf.
    EXPECT_EQ(terrain->findRegionID(vec3(10, 0, 0)), 1u);
    // Goes 1, 2, 3 and then to node 9, which a tree of four nodes does not have.
    EXPECT_EQ(terrain->findRegionID(vec3(60, 0, 0)), 0u);
    // Goes 1, 2, 3 and back to 1. The search has to notice that it is not getting anywhere and
    // answer 0 instead of running on.
    EXPECT_EQ(terrain->findRegionID(vec3(200, 0, 0)), 0u);
    EXPECT_EQ(terrain->findRegionActor(vec3(-1, 0, 0)), nullptr);
}

TEST_F(ZoneTerrainTest, SphereSearchListsTheRegionsItMayTouch)
{
    ZoneTerrain *terrain = load(stripZone("kitzone"));
    ASSERT_NE(terrain, nullptr);
    // Where a split cuts the sphere, the side with the larger x is listed first: a radius of 1 at
    // x = 10 gives 2, then 1. A maximum of 1 keeps the first of these, and 0 writes nothing.
    const struct
    {
        float x;
        float radius;
        unsigned max;
        std::vector<unsigned> regions;
    } cases[] = {
        {5, 1, 8, {1}},          {10, 1, 8, {2, 1}}, {10, 1, 1, {2}},
        {15, 100, 8, {3, 2, 1}}, {15, 100, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " radius " << c.radius << " max " << c.max);
        // Holds eight entries, so no case may ask for more than that.
        unsigned out[8] = {};
        const unsigned count = terrain->findRegions(Sphere(vec3(c.x, 5, 0), c.radius), out, c.max);
        EXPECT_EQ(std::vector<unsigned>(out, out + count), c.regions);
    }
}

TEST_F(ZoneTerrainTest, OnlyMeshesNamedAfterARegionBecomeRegions)
{
    ZoneArchiveWriter writer("kitzone");
    // Twelve regions bring in names with two digits, so that R1 and R12 have to be told apart.
    for (int r = 0; r < 12; r++) {
        ZoneArchiveWriter::Region region =
            ZoneArchiveWriter::floorRegion(r * 10.0f, 0, (r + 1) * 10.0f, 10, 0);
        // Region 5 has no mesh.
        if (r == 4)
            region.vertices.clear();
        writer.addRegion(region);
    }
    // Lies far from the strip, so that one wrongly accepted mesh would stretch the bounds. The
    // floors end at x = 120 and y = 10, which a margin of one unit turns into 121 and 11.
    const ZoneArchiveWriter::Region far = ZoneArchiveWriter::floorRegion(500, 500, 510, 510, 0);
    for (const char *name : {"R13_DMSPRITEDEF", "RX_DMSPRITEDEF", "BOX_DMSPRITEDEF",
                             "R0_DMSPRITEDEF", "R_DMSPRITEDEF", "R7_DMSPRITE"})
        writer.addMesh(name, far);
    // A second mesh for region 3, half as deep, takes the first one's place.
    writer.addMesh("R3_DMSPRITEDEF", ZoneArchiveWriter::floorRegion(20, 0, 30, 5, 0));
    writer.setRegionTree(ZoneArchiveWriter::stripTree(12, 0, 10));
    ZoneTerrain *terrain = load(writer);
    ASSERT_NE(terrain, nullptr);

    EXPECT_EQ(terrain->regionCount(), 12u);
    for (unsigned r = 1; r <= 12; r++) {
        SCOPED_TRACE(r);
        RegionActor *region = terrain->regionActor(r);
        // A region without a mesh leaves a gap: it still counts among the twelve, and the numbers
        // after it do not move up.
        if (r == 5) {
            EXPECT_EQ(region, nullptr);
            continue;
        }
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->mesh()->def()->name(), QString("R%1_DMSPRITEDEF").arg(r));
        EXPECT_EQ(region->type(), Actor::Region);
    }
    EXPECT_EQ(terrain->regionActor(13), nullptr);
    // The first mesh reached y = 10, so 5 shows that the later one replaced it and was not merged
    // with it.
    EXPECT_FLOAT_EQ(terrain->regionActor(3)->boundsAA().high.y, 5.0f);
    // None of the other meshes reached the bounds.
    EXPECT_TRUE(vecNear(terrain->bounds().high, vec3(121, 11, 1)));
}

TEST_F(ZoneTerrainTest, RegionTypesFollowTheFragmentNames)
{
    ZoneArchiveWriter writer("kitzone");
    for (int r = 0; r < 6; r++)
        writer.addRegion(ZoneArchiveWriter::floorRegion(r * 10.0f, 0, (r + 1) * 10.0f, 10, 0));
    writer.setRegionTree(ZoneArchiveWriter::stripTree(6, 0, 10));
    // These lists count regions from 0, so entry 0 is region 1. 0xFFFFFFFF and the 99 below match
    // no region and must be skipped; adding one to the former in 32 bits would wrap to 0.
    writer.addRegionType({"WT_ZONE", {0, 0xFFFFFFFFu}});
    writer.addRegionType({"LA_ZONE", {1, 99}});
    writer.addRegionType({"DRP_ZONE", {2}});
    // Eleven digits follow the prefix, and the ending 000123 is expected as zone point 123. The
    // next name has ten digits and leaves its region normal.
    writer.addRegionType({"DRNTP00001000123_ZONE", {3}});
    writer.addRegionType({"DRNTP0000100012_ZONE", {4}});
    writer.addRegionType({"SLIPPERY_ZONE", {5}});
    ZoneTerrain *terrain = load(writer);
    ASSERT_NE(terrain, nullptr);

    const struct
    {
        unsigned region;
        ZoneRegionType type;
        unsigned zonePoint;
    } cases[] = {
        {1, WaterRegion, 0},       {2, LavaRegion, 0},   {3, DrpRegion, 0},
        {4, ZonePointRegion, 123}, {5, NormalRegion, 0}, {6, NormalRegion, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.region);
        ASSERT_NE(terrain->regionActor(c.region), nullptr);
        EXPECT_EQ(terrain->regionActor(c.region)->regionType(), c.type);
        EXPECT_EQ(terrain->regionActor(c.region)->zonePointID(), c.zonePoint);
    }
}

TEST_F(ZoneTerrainTest, VisibleRegionsComeFromTheNearbyListAndTheFrustum)
{
    ZoneTerrain *terrain = load(stripZone("kitzone"));
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->regionActor(2)->nearbyRegions().toList(), QVector<quint16>({1, 2, 3}));
    // A region has to pass both tests. From region 1 the third lies ahead but isn't in the nearby
    // list; from region 2 the one behind the eye is listed but outside the frustum. Region 3 has
    // an empty list, so it doesn't even show itself.
    const struct
    {
        const char *name;
        vec3 eye;
        float direction;
        unsigned current;
        std::vector<unsigned> visible;
    } cases[] = {
        {"in region 1, looking on", vec3(2, 5, 1), 1, 1, {1, 2}},
        {"in region 2, region 1 behind", vec3(12, 5, 1), 1, 2, {2, 3}},
        {"in region 2, looking back", vec3(18, 5, 1), -1, 2, {1, 2}},
        {"in region 3, which sees none", vec3(25, 5, 1), -1, 3, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        terrain->resetVisible();
        terrain->showVisibleRegions(lookingAlongX(c.eye, c.direction));
        EXPECT_EQ(terrain->currentRegionID(), c.current);
        EXPECT_EQ(numbers(terrain->visibleRegions()), c.visible);
    }
}

TEST_F(ZoneTerrainTest, EyeOutsideEveryRegionShowsAllRegionsInTheFrustum)
{
    ZoneArchiveWriter writer = stripZone("kitzone");
    // Only x ≥ 0 lies in a region.
    writer.setRegionTree(
        {splitX(0, 2, 0), splitX(20, 3, 4), leaf(3), splitX(10, 5, 6), leaf(2), leaf(1)});
    ZoneTerrain *terrain = load(writer);
    ASSERT_NE(terrain, nullptr);
    // Set by hand to a region the eye is not in, so that the check below can tell a kept value
    // from a reset one.
    terrain->setCurrentRegionID(3);

    // At x = -5 the tree gives no region and so no nearby list. The frustum alone decides, and
    // here it takes in the whole strip.
    terrain->showVisibleRegions(lookingAlongX(vec3(-5, 5, 1), 1));
    EXPECT_EQ(numbers(terrain->visibleRegions()), std::vector<unsigned>({1, 2, 3}));
    // The last region the eye was in stays current.
    EXPECT_EQ(terrain->currentRegionID(), 3u);

    terrain->resetVisible();
    EXPECT_TRUE(terrain->visibleRegions().isEmpty());
    // The strip is now behind the eye: having no region does not mean that everything is shown.
    terrain->showVisibleRegions(lookingAlongX(vec3(-5, 5, 1), -1));
    EXPECT_TRUE(terrain->visibleRegions().isEmpty());
}

} // namespace
