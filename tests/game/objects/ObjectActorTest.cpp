/*
 * Checks the transform, bounds and baked colours of an ObjectActor, built as a placed object, as
 * equipment or as a ground spawn. Meshes come from small hand-made definitions, so the expected
 * matrices and boxes can be worked out by hand. The colour tests import the meshes into a buffer
 * first, then place each object's colour segment and compare the result with the mesh's vertices.
 * The definitions and fragments are passed as plain pointers and stay alive in the test.
 */
#include "TestZone.h"

#include "core/catalogue/ObjectInfo.h"
#include "core/wld/fragments/ActorFragment.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "core/wld/fragments/MeshLightingDefFragment.h"
#include "core/wld/fragments/MeshLightingFragment.h"
#include "game/model/WLDMesh.h"
#include "game/objects/ObjectActor.h"
#include "render/MeshBuffer.h"
#include "render/MeshData.h"
#include "tests/support/VecNear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A mesh of vertexCount vertices in a row along x, with its box from (0, 0, 0) to (2, 1, 1).
std::unique_ptr<MeshDefFragment> meshDef(int vertexCount)
{
    auto def = std::make_unique<MeshDefFragment>();
    // The box is set by hand and not taken from the positions, so the transform tests can check
    // bounds with a mesh of no vertices.
    def->boundingBox = AABox(vec3(0, 0, 0), vec3(2, 1, 1));
    for (int i = 0; i < vertexCount; i++)
        def->positions.append({qint16(i), 0, 0});
    return def;
}

// Compares component by component, so a quaternion and its negation count as different although
// they describe the same rotation.
bool quatNear(const vec4 &a, const vec4 &b)
{
    return vecNear(a.asVec3(), b.asVec3()) && std::abs(a.w - b.w) < 1e-4f;
}

TEST(ObjectActorTest, PlacedObjectTakesItsPlacementAndBakedColours)
{
    auto def = meshDef(3);
    WLDMesh mesh(def.get(), 0);
    MeshLightingDefFragment lightingDef;
    lightingDef.colors = {1, 2, 3};
    MeshLightingFragment lighting;
    lighting.def = &lightingDef;
    ActorFragment fragment;
    fragment.location = vec3(10, 0, 0);
    fragment.rotation = vec3(0, 0, 90);
    fragment.scale = vec3(2, 2, 2);
    fragment.lighting = &lighting;

    ObjectActor object(&fragment, &mesh, nullptr);
    EXPECT_EQ(object.type(), Actor::Object);
    EXPECT_FALSE(object.isGroundSpawn());
    EXPECT_FALSE(object.isEquipment());
    EXPECT_FALSE(object.isIndexed());
    EXPECT_TRUE(quatNear(object.rotation(), vec4::quatFromEuler(vec3(0, 0, 90))));
    EXPECT_TRUE(vecNear(object.scale(), vec3(2, 2, 2)));
    EXPECT_EQ(object.colors(), QVector<uint32_t>({1, 2, 3}));

    // Scaled to (0..4, 0..2, 0..2), turned a quarter about z, moved by 10 on x.
    EXPECT_TRUE(vecNear(object.boundsAA().low, vec3(8, 0, 0)));
    // The quarter turn takes (x, y) to (-y, x): x runs over -2..0 and y over 0..4, and the move
    // then puts x at 8..10.
    EXPECT_TRUE(vecNear(object.boundsAA().high, vec3(10, 4, 2)));
    // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and moved to (10, 2, 0).
    EXPECT_TRUE(vecNear(object.modelMatrix().map(vec3(1, 0, 0)), vec3(10, 2, 0)));
}

// One lighting definition may light thousands of objects; each must not hold a copy.
TEST(ObjectActorTest, ObjectsOfOneLightingDefinitionShareItsColours)
{
    auto def = meshDef(3);
    WLDMesh mesh(def.get(), 0);
    MeshBuffer buffer;
    mesh.importFrom(&buffer, 0);
    MeshLightingDefFragment lightingDef;
    lightingDef.colors = {1, 2, 3};
    MeshLightingFragment lighting;
    lighting.def = &lightingDef;
    ActorFragment fragment;
    fragment.scale = vec3(1, 1, 1);
    fragment.lighting = &lighting;

    ObjectActor first(&fragment, &mesh, nullptr);
    ObjectActor second(&fragment, &mesh, nullptr);
    // The addresses are compared, not the contents: a copy would hold equal colours elsewhere.
    // constData() is used because data() on a shared QVector would detach it.
    EXPECT_EQ(first.colors().constData(), lightingDef.colors.constData());
    EXPECT_EQ(second.colors().constData(), lightingDef.colors.constData());
    // The return value is the end of the placed segment, here 0 + 3, from which a next object
    // could be placed.
    EXPECT_EQ(first.placeColorData(0), 3u);
    second.shareColorSegment(first);
    EXPECT_EQ(second.colorSegment().offset, first.colorSegment().offset);
    EXPECT_EQ(second.colorSegment().count, 3u);
}

TEST(ObjectActorTest, InnerTransformIsAppliedFirst)
{
    auto def = meshDef(0);
    WLDMesh mesh(def.get(), 0);
    ObjectActor object(&mesh, nullptr);
    EXPECT_TRUE(object.isEquipment());
    EXPECT_TRUE(vecNear(object.boundsAA().high, vec3(2, 1, 1)));

    object.setInnerRotation(vec4::quatFromEuler(vec3(0, 0, 90)));
    object.setInnerTranslation(vec3(0, 0, 5));
    object.setScale(vec3(1, 1, 3));
    object.setLocation(vec3(100, 0, 0));
    // Setters alone leave the transform as it was.
    EXPECT_TRUE(vecNear(object.modelMatrix().map(vec3(1, 0, 0)), vec3(1, 0, 0)));
    // update() is what carries the values set above into both the matrix and the bounds.
    object.update();

    // (1, 0, 0) turns to (0, 1, 0), rises to z = 5, is stretched to z = 15 and moved.
    EXPECT_TRUE(vecNear(object.modelMatrix().map(vec3(1, 0, 0)), vec3(100, 1, 15)));
    EXPECT_TRUE(vecNear(object.boundsAA().low, vec3(99, 0, 15)));
    // The turned box spans x -1..0, y 0..2 and z 0..1. The inner move lifts z to 5..6, the scale
    // stretches that to 15..18, and the location moves x to 99..100.
    EXPECT_TRUE(vecNear(object.boundsAA().high, vec3(100, 2, 18)));
}

TEST(ObjectActorTest, GroundSpawnFacesItsHeading)
{
    auto def = meshDef(0);
    WLDMesh mesh(def.get(), 0);
    ObjectInfo info;
    info.name = "IT63_ACTORDEF";
    info.position = vec3(1, 2, 3);
    info.heading = 90;
    ObjectActor object(info, &mesh, nullptr);
    EXPECT_TRUE(object.isGroundSpawn());
    EXPECT_FALSE(object.isEquipment());
    EXPECT_TRUE(vecNear(object.location(), vec3(1, 2, 3)));
    EXPECT_TRUE(vecNear(object.scale(), vec3(1, 1, 1)));
    EXPECT_TRUE(quatNear(object.rotation(), vec4::quatFromEuler(vec3(0, 0, 90))));
    EXPECT_TRUE(object.colors().isEmpty());
    // The heading acts as a turn about z in degrees: (1, 0, 0) becomes (0, 1, 0), and adding the
    // position gives (1, 3, 3).
    EXPECT_TRUE(vecNear(object.modelMatrix().map(vec3(1, 0, 0)), vec3(1, 3, 3)));
}

// The renderer reads an instance's colour for a vertex at the colour segment's start plus the
// vertex's index in the whole buffer.
TEST(ObjectActorTest, ColoursLineUpWithTheVerticesOfTheirMesh)
{
    // The first mesh takes buffer vertices 0 and 1, so the second starts at 2. With both starting
    // at 0, a forgotten vertex offset would not show.
    auto firstDef = meshDef(2);
    auto secondDef = meshDef(3);
    WLDMesh first(firstDef.get(), 0);
    WLDMesh second(secondDef.get(), 0);
    MeshBuffer buffer;
    first.importFrom(&buffer, 0);
    second.importFrom(&buffer, 0);
    ASSERT_EQ(second.data()->vertexSegment.offset, 2u);

    MeshLightingDefFragment exact, shorter, longer;
    exact.colors = {10, 11, 12};
    shorter.colors = {20};
    longer.colors = {30, 31, 32, 33};
    MeshLightingFragment lighting[3];
    lighting[0].def = &exact;
    lighting[1].def = &shorter;
    lighting[2].def = &longer;
    const struct
    {
        const char *name;
        WLDMesh *mesh;
        MeshLightingFragment *lighting;
        QVector<uint32_t> expected;
    } cases[] = {
        {"as many colours as vertices", &second, &lighting[0], {10, 11, 12}},
        {"missing colours get the default", &second, &lighting[1], {20, 0xBFFFFFFF, 0xBFFFFFFF}},
        {"extra colours are dropped", &first, &lighting[2], {30, 31}},
        {"no colours", &first, nullptr, {}},
    };
    std::vector<std::unique_ptr<ObjectActor>> objects;
    std::vector<std::unique_ptr<ActorFragment>> fragments;
    // The running end of all segments: each object is placed where the one before it stopped.
    uint32_t end = 0;
    QVector<uint32_t> colors;
    for (const auto &c : cases) {
        fragments.push_back(std::make_unique<ActorFragment>());
        fragments.back()->scale = vec3(1, 1, 1);
        fragments.back()->lighting = c.lighting;
        objects.push_back(std::make_unique<ObjectActor>(fragments.back().get(), c.mesh, nullptr));
        end = objects.back()->placeColorData(end);
        if (objects.back()->colorSegment().count > 0) {
            // Growing the list up to this object's start fills any gap before it, so that its
            // colours are written from colorStart() on. Objects without colours have an empty
            // segment and are skipped.
            colors.resize(int(objects.back()->colorStart()));
            objects.back()->writeColorData(colors);
        }
    }
    // The written list must end exactly where the placing ended, or later objects would be
    // shifted.
    EXPECT_EQ(uint32_t(colors.size()), end);
    for (size_t i = 0; i < objects.size(); i++) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.name);
        const BufferSegment &segment = objects[i]->colorSegment();
        EXPECT_EQ(segment.elementSize, 4u);
        EXPECT_EQ(segment.count, uint32_t(c.expected.size()));
        const uint32_t firstVertex = c.mesh->data()->vertexSegment.offset;
        for (int v = 0; v < c.expected.size(); v++) {
            // The same sum as the renderer's lookup: the second mesh's vertex 0 is buffer vertex
            // 2, so its colour is read at the segment's offset plus 2.
            const int at = int(segment.offset + firstVertex) + v;
            ASSERT_LT(at, colors.size());
            EXPECT_EQ(colors[at], c.expected[v]) << "vertex " << v;
        }
    }
}

} // namespace
