/*
 * Builds one small WLD file in memory, loads it back and compares the one-line summaries of its
 * fragments with the expected text. Referenced fragments are added before those that point to
 * them, because a reference is made from the number the writer returned. The summaries are taken
 * from loaded fragments, so the result also depends on writers and decoders agreeing.
 */
#include "LoadedWld.h"

#include "programs/tarvane-assets/FragmentSummary.h"
#include "tools/assetkit/WldGeometryWriter.h"
#include "tools/assetkit/WldRegionWriter.h"
#include "tools/assetkit/WldSkeletonWriter.h"

#include <gtest/gtest.h>

namespace {

TEST(FragmentSummary, DescribesTheDecodedContent)
{
    WldWriter writer;
    WldGeometryWriter::MeshDef mesh;
    mesh.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)};
    mesh.polygonFlags = {0};
    mesh.indices = {0, 1, 2};
    mesh.materialGroups = {{1, 0}};
    const unsigned int meshDef = WldGeometryWriter::addMeshDef(writer, "M_DMSPRITEDEF", mesh);
    const unsigned int meshId =
        WldGeometryWriter::addMesh(writer, "", {WldRef::fragment(meshDef), 0});
    const unsigned int track = WldSkeletonWriter::addTrackDef(
        writer, "T", {0, {BoneTransform::identity(), BoneTransform::identity()}});
    const unsigned int trackUse =
        WldSkeletonWriter::addTrack(writer, "TU", {WldRef::fragment(track), 0, 0});
    WldSkeletonWriter::HierSpriteDef skeleton;
    skeleton.flags = 0x2;
    skeleton.boundingRadius = 2.5f;
    // Just the root refers to a track, so the two nodes count as one track.
    skeleton.nodes = {{"ROOT", 0, WldRef::fragment(trackUse), WldRef(), {1}},
                      {"ARM", 0, WldRef(), WldRef(), {}}};
    const unsigned int skeletonId = WldSkeletonWriter::addHierSpriteDef(writer, "S", skeleton);
    WldSkeletonWriter::Actor actor;
    // A definition given by name is summarised by that name, while the mesh's definition is shown
    // by its fragment number.
    actor.def = WldRef::named("M_ACTORDEF");
    actor.location = vec3(1, 2, 3);
    actor.rotation = vec3(0, 90, 0);
    actor.scale = vec3(2, 2, 1);
    const unsigned int actorId = WldSkeletonWriter::addActor(writer, "", actor);
    WldRegionWriter::Region region;
    region.flags = 0x80;
    // One list of three regions, which the summary counts as regions and not as lists.
    region.visibleLists = {{2, 3, 9}};
    const unsigned int regionId = WldRegionWriter::addRegion(writer, "R1", region);
    // Kind 0x08 with an empty body, for which the summary is empty.
    const unsigned int plain = writer.addFragment(0x08, "PLAIN", QByteArray());

    LoadedWld loaded(writer);
    ASSERT_TRUE(loaded.loaded());
    struct Case
    {
        unsigned int id;
        QString summary;
    } cases[] = {
        {meshDef, "3 vertices, 1 polygon, 1 material group"},
        {meshId, QStringLiteral("def %1").arg(meshDef)},
        {track, "2 frames"},
        {skeletonId, "2 nodes, 1 track, radius 2.5"},
        {actorId, "def M_ACTORDEF, location (1, 2, 3), rotation (0, 90, 0), scale (2, 2, 1)"},
        {regionId, "3 visible regions"},
        {plain, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(fragmentSummary(loaded.fragment(c.id)), c.summary);
    }
    EXPECT_TRUE(fragmentSummary(nullptr).isEmpty());
}

} // namespace
