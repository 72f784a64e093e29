/*
 * Checks how a mesh name is split into its parts and how a mesh definition becomes render data.
 * The import tests build a definition by hand, wrap it in a WLDMesh and append it to a MeshBuffer,
 * then read back vertices, indices, material groups and segments. Buffers that already hold
 * entries show whether offsets count from the buffer's start. The last test feeds groups and
 * indices that reach past the mesh.
 */
#include "game/model/WLDMesh.h"

#include "core/wld/fragments/MeshDefFragment.h"
#include "game/model/WLDModelSkin.h"
#include "render/MeshBuffer.h"
#include "render/MeshData.h"

#include <gtest/gtest.h>

namespace {

TEST(WLDMeshTest, ExplodesMeshNames)
{
    const struct
    {
        const char *name;
        bool matches;
        const char *actor;
        const char *mesh;
        unsigned skin;
    } cases[] = {
        {"HUMHE01_DMSPRITEDEF", true, "HUM", "HE", 1},
        {"HUM01_DMSPRITEDEF", true, "HUM", "", 1},
        {"ELEMENTAL02_DMSPRITEDEF", true, "ELE", "MENTAL", 2},
        {"HUMHE01_DMSPRITEDEFX", false, "", "", 0},
        {"HU01_DMSPRITEDEF", false, "", "", 0},
        {"HUM_DMSPRITEDEF", false, "", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString actor, mesh;
        // The outputs start empty and 0, the same values that the rejected names expect
        // afterwards.
        unsigned skin = 0;
        EXPECT_EQ(WLDModelSkin::explodeMeshName(c.name, actor, mesh, skin), c.matches);
        EXPECT_EQ(actor, QString(c.actor));
        EXPECT_EQ(mesh, QString(c.mesh));
        EXPECT_EQ(skin, c.skin);
    }
}

// Two triangles over four vertices, in two material groups.
MeshDefFragment quadDef()
{
    MeshDefFragment def;
    def.center = vec3(10, 20, 30);
    // In half units, so that a reader that skips the scale shows.
    def.positions = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 4}};
    // A position is scaled first and then moved by the centre: {0, 2, 4} becomes (0, 1, 2) and
    // ends at (10, 21, 32).
    def.scale = 0.5f;
    def.boundingBox = AABox(vec3(0, 0, 0), vec3(1, 1, 2));
    // There are fewer normals and texture coordinates than the four vertices, so the last vertex
    // has neither and must come out with zeros.
    def.normals = {{0, 0, 127}, {0, 127, 0}};
    def.texCoords = {{128, 64}};
    def.indices = {0, 1, 2, 0, 2, 3};
    def.materialGroups = {{1, 2}, {1, 0}};
    // Each pair is a run of vertices and its bone: one vertex on 4, two on 7. The fourth vertex is
    // in no run and gets bone 0.
    def.vertexPieces = {{1, 4}, {2, 7}};
    return def;
}

TEST(WLDMeshTest, ImportsVerticesGroupsAndIndicesIntoASharedBuffer)
{
    MeshDefFragment def = quadDef();
    WLDMesh mesh(&def, 3);
    EXPECT_TRUE(def.handled());
    EXPECT_EQ(mesh.boundsAA().low.x, 10.0f);
    EXPECT_EQ(mesh.boundsAA().high.z, 32.0f);

    MeshBuffer buffer;
    // Entries already in the buffer make the offsets differ from 0, so mesh-local index 3 must be
    // stored as 5 + 3 = 8.
    buffer.vertices.resize(5);
    buffer.indices.resize(9);
    MeshData *data = mesh.importFrom(&buffer, 10);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(mesh.data(), data);

    EXPECT_EQ(data->vertexSegment.elementSize, 48u);
    EXPECT_EQ(data->vertexSegment.offset, 5u);
    EXPECT_EQ(data->vertexSegment.count, 4u);
    const Vertex &first = buffer.vertices[5];
    EXPECT_EQ(first.position.x, 10.0f);
    EXPECT_EQ(first.position.y, 20.0f);
    EXPECT_EQ(first.normal.z, 1.0f);
    EXPECT_EQ(first.texCoords.x, 0.5f);
    EXPECT_EQ(first.texCoords.y, 0.25f);
    EXPECT_EQ(first.texCoords.z, 0.0f);
    const Vertex &last = buffer.vertices[8];
    EXPECT_EQ(last.position.z, 32.0f);
    EXPECT_EQ(last.normal.x, 0.0f);
    EXPECT_EQ(last.normal.y, 0.0f);
    EXPECT_EQ(last.normal.z, 0.0f);
    EXPECT_EQ(last.texCoords.x, 0.0f);
    const int bones[4] = {4, 7, 7, 0};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buffer.vertices[5 + i].bone, bones[i]);
        EXPECT_EQ(buffer.vertices[5 + i].color, 0xBFFFFFFFu);
    }

    ASSERT_EQ(data->groupCount, 2u);
    EXPECT_EQ(data->matGroups[0].id, 3u);
    EXPECT_EQ(data->matGroups[0].offset, 0u);
    EXPECT_EQ(data->matGroups[0].count, 3u);
    // The group's own material 2 is added to the base of 10 given to the import.
    EXPECT_EQ(data->matGroups[0].material, 12u);
    EXPECT_EQ(data->matGroups[1].offset, 3u);
    EXPECT_EQ(data->matGroups[1].material, 10u);

    EXPECT_EQ(data->indexSegment.elementSize, 4u);
    EXPECT_EQ(data->indexSegment.offset, 9u);
    EXPECT_EQ(data->indexSegment.count, 6u);
    const uint32_t indices[6] = {5, 6, 7, 5, 7, 8};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(buffer.indices[9 + i], indices[i]) << i;
}

TEST(WLDMeshTest, TakesVertexColoursWhenTheMeshHasThem)
{
    MeshDefFragment def = quadDef();
    def.colors = {0x11223344u, 0x55667788u};
    WLDMesh mesh(&def, 0);
    MeshBuffer buffer;
    mesh.importFrom(&buffer, 0);
    EXPECT_EQ(buffer.vertices[0].color, 0x11223344u);
    EXPECT_EQ(buffer.vertices[1].color, 0x55667788u);
    // Once a mesh has colours, a vertex beyond the end of the list gets 0, not the 0xBFFFFFFF used
    // when there are none at all.
    EXPECT_EQ(buffer.vertices[2].color, 0u);
}

TEST(WLDMeshTest, KeepsHostileGroupsAndIndicesInsideTheMesh)
{
    MeshDefFragment def = quadDef();
    def.indices = {0, 1, 9, 0, 2, 3};
    // The second group asks for 15 indices from offset 3, but only 3 remain, so its count is cut
    // to 3 and the third group is left empty at offset 6.
    def.materialGroups = {{1, 0}, {5, 1}, {2, 0}};
    WLDMesh mesh(&def, 0);
    MeshBuffer buffer;
    buffer.vertices.resize(2);
    MeshData *data = mesh.importFrom(&buffer, 0);
    // An index past the mesh's vertices points at its first vertex.
    EXPECT_EQ(buffer.indices[2], 2u);
    ASSERT_EQ(data->groupCount, 3u);
    EXPECT_EQ(data->matGroups[1].offset, 3u);
    EXPECT_EQ(data->matGroups[1].count, 3u);
    EXPECT_EQ(data->matGroups[2].offset, 6u);
    EXPECT_EQ(data->matGroups[2].count, 0u);

    MeshDefFragment empty;
    // Without vertices there is no first vertex to fall back on, so the indices are dropped.
    empty.indices = {0, 1, 2};
    empty.materialGroups = {{1, 0}};
    WLDMesh emptyMesh(&empty, 0);
    data = emptyMesh.importFrom(&buffer, 0);
    EXPECT_EQ(data->indexSegment.count, 0u);
    EXPECT_EQ(data->matGroups[0].count, 0u);
}

} // namespace
