#include "tools/assetkit/MeshBuilder.h"
#include "tools/assetkit/TerrainBuilder.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The renderer culls counter-clockwise faces, so every face must turn clockwise towards the
// side it is seen from: its (c - a) × (b - a) points that way.
vec3 seenFrom(const QVector<vec3> &v, const QVector<quint16> &indices, int polygon)
{
    const vec3 &a = v[indices[polygon * 3]], &b = v[indices[polygon * 3 + 1]],
               &c = v[indices[polygon * 3 + 2]];
    return vec3::cross(c - a, b - a);
}

TEST(MeshBuilderTest, ShapesFaceOutwards)
{
    const struct
    {
        const char *name;
        void (*build)(MeshBuilder &);
        vec3 inside;
    } cases[] = {
        {"box", [](MeshBuilder &b) { b.addBox(vec3(1, 2, 3), vec3(1, 2, 0.5f)); }, vec3(1, 2, 3)},
        {"cylinder", [](MeshBuilder &b) { b.addCylinder(vec3(0, 0, 0), 1, 0.5f, 3, 8); },
         vec3(0, 0, 1.5f)},
        {"cone", [](MeshBuilder &b) { b.addCylinder(vec3(0, 0, 0), 1, 0, 2, 6); },
         vec3(0, 0, 0.5f)},
        {"ellipsoid", [](MeshBuilder &b) { b.addEllipsoid(vec3(0, 0, 5), vec3(2, 1, 1), 4, 6); },
         vec3(0, 0, 5)},
        {"tube listed upwards",
         [](MeshBuilder &b) {
             b.addTube({{vec3(0, 0, 0), vec2(1, 0.5f)},
                        {vec3(0, 0, 2), vec2(1.2f, 0.6f)},
                        {vec3(0, 0, 3), vec2(0.8f, 0.5f)}},
                       8, true, true);
         },
         vec3(0, 0, 1.5f)},
        {"tube listed downwards",
         [](MeshBuilder &b) {
             b.addTube({{vec3(0, 0, 3), vec2(1, 1)}, {vec3(0, 0, 0), vec2(0.5f, 0.5f)}}, 6, true,
                       true);
         },
         vec3(0, 0, 1.5f)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MeshBuilder builder;
        c.build(builder);
        const WldGeometryWriter::MeshDef mesh = builder.mesh();
        ASSERT_FALSE(mesh.indices.isEmpty());
        for (int p = 0; p < mesh.indices.size() / 3; p++) {
            const vec3 n = seenFrom(mesh.vertices, mesh.indices, p);
            if (n.lengthSquared() < 1e-8f)
                continue;
            const vec3 outwards = mesh.vertices[mesh.indices[p * 3]] - c.inside;
            EXPECT_GT(vec3::dot(n, outwards), 0.0f) << "polygon " << p;
        }
    }
}

TEST(MeshBuilderTest, ShadesFacesInRunsAndGroupsVerticesByBone)
{
    MeshBuilder builder(vec3(0, 0, 1));
    builder.setMaterial(3, 3);
    builder.addBox(vec3(0, 0, 0), vec3(1, 1, 1));
    builder.setBone(2);
    builder.setMaterial(0, 1);
    builder.addBox(vec3(0, 0, 3), vec3(1, 1, 1));
    const WldGeometryWriter::MeshDef mesh = builder.mesh();
    // Material runs ascend: the second box's 0, then the first box's top (3), lit by the sun
    // overhead, and its sides and bottom (5), which the sun does not reach.
    ASSERT_EQ(mesh.materialGroups.size(), 3);
    const quint16 expected[3][2] = {{12, 0}, {2, 3}, {10, 5}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(mesh.materialGroups[i].count, expected[i][0]) << i;
        EXPECT_EQ(mesh.materialGroups[i].index, expected[i][1]) << i;
    }
    ASSERT_EQ(mesh.vertexPieces.size(), 2);
    EXPECT_EQ(mesh.vertexPieces[0].index, 0);
    EXPECT_EQ(mesh.vertexPieces[1].index, 2);
    EXPECT_EQ(mesh.vertexPieces[0].count + mesh.vertexPieces[1].count, mesh.vertices.size());
    EXPECT_EQ(builder.bakedColors().size(), mesh.vertices.size());
}

TEST(MeshBuilderTest, RestPosePositionsBecomeRunsByBoneRelativeToEachBone)
{
    // A tube from bone 2 down to bone 1 across a joint, then a box on bone 0, in model space.
    const QVector<vec3> origins = {vec3(0, 0, 0), vec3(0, 0, 1), vec3(0, 0, 3)};
    MeshBuilder builder;
    builder.setBoneOrigins(origins);
    const QVector<MeshBuilder::Ring> rings = {{vec3(0, 0, 3.5f), vec2(0.5f, 0.5f), 2, 0},
                                              {vec3(0, 0, 1.5f), vec2(0.5f, 0.5f), 1, 0}};
    builder.addTube(rings, 6, false, false);
    builder.setBone(0);
    builder.addBox(vec3(0, 0, 0), vec3(0.5f, 0.5f, 0.5f));
    const WldGeometryWriter::MeshDef mesh = builder.mesh();

    ASSERT_EQ(mesh.vertexPieces.size(), 3);
    QVector<int> boneOf;
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(mesh.vertexPieces[i].index, i);
        for (int k = 0; k < mesh.vertexPieces[i].count; k++)
            boneOf.append(i);
    }
    ASSERT_EQ(boneOf.size(), mesh.vertices.size());
    // Back in model space every vertex lies where it was given: the box around the origin,
    // the tube's rings at heights 3.5 and 1.5, and every band joins one vertex of each ring.
    int bands = 0;
    for (int p = 0; p < mesh.indices.size() / 3; p++) {
        QSet<int> bones;
        for (int e = 0; e < 3; e++) {
            const int v = mesh.indices[p * 3 + e];
            const vec3 at = mesh.vertices[v] + origins[boneOf[v]];
            const float expected = boneOf[v] == 2 ? 3.5f : boneOf[v] == 1 ? 1.5f : at.z;
            EXPECT_FLOAT_EQ(at.z, expected);
            if (boneOf[v] == 0) {
                EXPECT_LE(std::fabs(at.z), 0.5f);
            }
            bones.insert(boneOf[v]);
        }
        if (bones.size() == 2)
            bands++;
    }
    EXPECT_EQ(bands, 12);
    EXPECT_EQ(builder.bakedColors().size(), mesh.vertices.size());
}

TEST(TerrainBuilderTest, GroundFacesUpAndWaterCoversOnlyTheLowParts)
{
    // A trough along x = 0, below the water level 0 only where |x| < 2.
    TerrainBuilder terrain(vec2(-8, -8), 8, 2, 2, 8,
                           [](float x, float) { return x * x * 0.25f - 1.0f; });
    const ZoneArchiveWriter::Region region = terrain.region(1, 0, 5, 100.0f, true, 0.0f, 9);
    ASSERT_EQ(region.materialGroups.size(), 2);
    EXPECT_EQ(region.materialGroups[0].index, 5);
    EXPECT_EQ(region.materialGroups[0].count, 128);
    EXPECT_EQ(region.materialGroups[1].index, 9);
    // Cell 1 spans x 0 to 8 in steps of 1: the quads from 0 to 2 dip below the water, and the
    // quad from 2 to 3 touches it at x = 2 only, so it stays dry.
    EXPECT_EQ(region.materialGroups[1].count, 2 * 2 * 8);
    for (int p = 0; p < region.indices.size() / 3; p++)
        EXPECT_GT(seenFrom(region.vertices, region.indices, p).z, 0.0f) << "polygon " << p;
    EXPECT_EQ(region.visibleRegions.size(), 4);
}

} // namespace
