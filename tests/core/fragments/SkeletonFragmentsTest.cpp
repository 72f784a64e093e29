/*
 * Checks how tracks, skeletons, actor definitions and actors are decoded from a WLD file. One
 * large test writes a connected set through the kit, from mesh and track to skeleton to actor,
 * loads it and compares values and resolved pointers. The smaller tests use hand-built bodies or a
 * reference of the wrong kind to pin down single rules, such as zero divisors, absent optional
 * parts and the height clamp. Targets are written before the fragments that refer to them by ID,
 * and loaded pointers are valid only while their LoadedWld exists.
 */
#include "LoadedWld.h"

#include "core/wld/fragments/ActorDefFragment.h"
#include "core/wld/fragments/ActorFragment.h"
#include "core/wld/fragments/HierSpriteDefFragment.h"
#include "core/wld/fragments/HierSpriteFragment.h"
#include "core/wld/fragments/MeshFragment.h"
#include "core/wld/fragments/MeshLightingFragment.h"
#include "core/wld/fragments/TrackDefFragment.h"
#include "core/wld/fragments/TrackFragment.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldGeometryWriter.h"
#include "tools/assetkit/WldSkeletonWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

typedef WldSkeletonWriter Kit;

// Takes a tolerance because track locations are rebuilt from 16-bit integers over a divisor and
// actor rotations are converted between units, so neither need come back exactly.
void expectVec(const vec3 &actual, const vec3 &expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Compares component by component, so a quaternion and its negation count as different although
// they stand for the same rotation. Expected values have to carry the sign that the loader yields.
void expectQuat(const vec4 &actual, const vec4 &expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

TEST(SkeletonFragments, RoundTripThroughTheKit)
{
    WldWriter writer;
    const unsigned int meshDef = WldGeometryWriter::addMeshDef(writer, "BODY_DMSPRITEDEF", {});
    const unsigned int mesh =
        WldGeometryWriter::addMesh(writer, "BODY_DMSPRITE", {WldRef::fragment(meshDef), 0});
    Kit::TrackDef trackDef;
    trackDef.flags = 8;
    // The sine and cosine of 45 degrees, which make the second frame a quarter turn about y.
    const float half = std::sqrt(0.5f);
    trackDef.frames = {BoneTransform(vec3(1.0f, -2.0f, 3.5f), vec4(0, 0, 0, 1)),
                       BoneTransform(vec3(500.0f, 0.0f, -0.25f), vec4(0, half, 0, half)),
                       // Stored with a positive scalar part: the same rotation.
                       BoneTransform(vec3(0, 0, 0), vec4(0.6f, 0, 0, -0.8f)),
                       // A half turn: no scalar part.
                       BoneTransform(vec3(0, 0, 0), vec4(1, 0, 0, 0))};
    const unsigned int trackDefId = Kit::addTrackDef(writer, "HUMPE_TRACKDEF", trackDef);
    // Flag 0x1 marks a track that carries its param: 0x1234 comes back here, while the 0x99 given
    // to the next track, which lacks the flag, loads as 0.
    const unsigned int trackId =
        Kit::addTrack(writer, "HUMPE_TRACK", {WldRef::fragment(trackDefId), 0x1, 0x1234});
    const unsigned int plainTrack =
        Kit::addTrack(writer, "HUMPE2_TRACK", {WldRef::fragment(trackDefId), 0x4, 0x99});

    Kit::HierSpriteDef skeleton;
    // With these flags the params, the bounding radius and the skins set below are all read back.
    // SkeletonOptionalPartsFollowTheFlags shows that flags 0 leave them out.
    skeleton.flags = 0x203;
    skeleton.ref = WldRef::fragment(meshDef);
    skeleton.params[0] = 1;
    skeleton.params[1] = 2;
    skeleton.params[2] = 3;
    skeleton.boundingRadius = 6.5f;
    // The last member lists children as indices into this node list, so the root has nodes 1 and 2
    // below it. The three nodes cover a track without a mesh, both together, and neither.
    skeleton.nodes = {{"HUM_ROOT", 0x1, WldRef::fragment(trackId), WldRef(), {1, 2}},
                      {"HUM_PE", 0x0, WldRef::fragment(plainTrack), WldRef::fragment(mesh), {}},
                      {"HUM_HE", 0x2, WldRef(), WldRef(), {}}};
    // The second skin names a fragment that is not in the file. It loads as a null entry and is
    // not dropped, so the two skins still line up with the two skin links.
    skeleton.skins = {WldRef::fragment(mesh), WldRef::named("NOWHERE")};
    skeleton.skinLinks = {7, 8};
    const unsigned int skeletonId = Kit::addHierSpriteDef(writer, "HUM_HS_DEF", skeleton);
    const unsigned int instance =
        Kit::addHierSprite(writer, "HUM_HS", {WldRef::fragment(skeletonId), 0x3});

    Kit::ActorDef actorDef;
    actorDef.flags = 0x80;
    actorDef.ref1 = WldRef::fragment(meshDef);
    actorDef.ref2 = WldRef();
    // The empty list in the middle checks that each list keeps its own size and that the entry of
    // the third does not slide into the second.
    actorDef.actions = {{{1, 0.5f}, {2, 10.0f}}, {}, {{3, -1.0f}}};
    // The null model has to keep its place, so that the mesh stays at index 2.
    actorDef.models = {WldRef::fragment(instance), WldRef(), WldRef::fragment(mesh)};
    const unsigned int actorDefId = Kit::addActorDef(writer, "HUM_ACTORDEF", actorDef);

    Kit::Actor actor;
    // Refers to the definition by name although it is in this same file: the loaded def keeps the
    // name and its fragment() is null. ref points at the same definition by ID and does resolve.
    actor.def = WldRef::named("HUM_ACTORDEF");
    actor.flags = 0x2E;
    actor.ref = WldRef::fragment(actorDefId);
    actor.location = vec3(100.0f, -50.25f, 12.0f);
    actor.rotation = vec3(90.0f, 45.0f, 180.0f);
    actor.param = 0.5f;
    actor.scale = vec3(2.0f, 3.0f, 1.0f);
    const unsigned int actorId = Kit::addActor(writer, "", actor);

    LoadedWld loaded(writer);
    ASSERT_TRUE(loaded.loaded());

    TrackDefFragment *td = loaded.get<TrackDefFragment>(trackDefId);
    ASSERT_TRUE(td);
    EXPECT_EQ(td->flags, 8u);
    ASSERT_EQ(td->frames.size(), 4);
    expectVec(td->frames[0].location, trackDef.frames[0].location);
    expectQuat(td->frames[0].rotation, vec4(0, 0, 0, 1));
    // With 500 held in a signed 16-bit value the divisor can be at most 65 (500 * 65 = 32500), so
    // components fall on steps of about 0.015. Rounding to the nearest step can miss by nearly
    // 0.008, hence the wide tolerance.
    expectVec(td->frames[1].location, trackDef.frames[1].location, 1e-2f);
    expectQuat(td->frames[1].rotation, trackDef.frames[1].rotation, 1e-4f);
    expectQuat(td->frames[2].rotation, vec4(-0.6f, 0, 0, 0.8f), 1e-4f);
    // TrackFrameDecoding shows that a stored scalar of 0 discards the rotation, so a half turn
    // needs a small non-zero scalar to survive. The tolerance leaves room for that: 1 part in
    // 16384 is about 0.00006.
    expectQuat(td->frames[3].rotation, vec4(1, 0, 0, 0), 1e-4f);

    TrackFragment *track = loaded.get<TrackFragment>(trackId);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->def, td);
    EXPECT_EQ(track->flags, 0x1u);
    EXPECT_EQ(track->param, 0x1234u);
    TrackFragment *plain = loaded.get<TrackFragment>(plainTrack);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->flags, 0x4u);
    EXPECT_EQ(plain->param, 0u);

    HierSpriteDefFragment *hs = loaded.get<HierSpriteDefFragment>(skeletonId);
    ASSERT_TRUE(hs);
    EXPECT_EQ(hs->flags, 0x203u);
    EXPECT_EQ(hs->ref, loaded.fragment(meshDef));
    EXPECT_EQ(hs->params[0], 1u);
    EXPECT_EQ(hs->params[1], 2u);
    EXPECT_EQ(hs->params[2], 3u);
    EXPECT_FLOAT_EQ(hs->boundingRadius, 6.5f);
    ASSERT_EQ(hs->nodes.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // No fragment bears the node names, so name() returns the text and fragment() is null.
        EXPECT_EQ(hs->nodes[i].name.name(), skeleton.nodes[i].name);
        EXPECT_EQ(hs->nodes[i].name.fragment(), nullptr);
        EXPECT_EQ(hs->nodes[i].flags, skeleton.nodes[i].flags);
        EXPECT_EQ(hs->nodes[i].children, skeleton.nodes[i].children);
    }
    EXPECT_EQ(hs->nodes[0].track, track);
    EXPECT_EQ(hs->nodes[0].mesh, nullptr);
    EXPECT_EQ(hs->nodes[1].track, plain);
    EXPECT_EQ(hs->nodes[1].mesh, loaded.fragment(mesh));
    EXPECT_EQ(hs->nodes[2].track, nullptr);
    ASSERT_EQ(hs->skins.size(), 2);
    EXPECT_EQ(hs->skins[0], loaded.fragment(mesh));
    EXPECT_EQ(hs->skins[1], nullptr);
    EXPECT_EQ(hs->skinLinks, QVector<quint32>({7, 8}));

    HierSpriteFragment *hsi = loaded.get<HierSpriteFragment>(instance);
    ASSERT_TRUE(hsi);
    EXPECT_EQ(hsi->def, hs);
    EXPECT_EQ(hsi->flags, 0x3u);

    ActorDefFragment *ad = loaded.get<ActorDefFragment>(actorDefId);
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->flags, 0x80u);
    EXPECT_EQ(ad->ref1, loaded.fragment(meshDef));
    EXPECT_EQ(ad->ref2, nullptr);
    ASSERT_EQ(ad->actions.size(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(ad->actions[i].size(), actorDef.actions[i].size());
        for (int k = 0; k < ad->actions[i].size(); ++k) {
            EXPECT_EQ(ad->actions[i][k].value, actorDef.actions[i][k].value);
            EXPECT_FLOAT_EQ(ad->actions[i][k].param, actorDef.actions[i][k].param);
        }
    }
    ASSERT_EQ(ad->models.size(), 3);
    EXPECT_EQ(ad->models[0], hsi);
    EXPECT_EQ(ad->models[1], nullptr);
    EXPECT_EQ(ad->models[2], loaded.fragment(mesh));

    ActorFragment *a = loaded.get<ActorFragment>(actorId);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->def.name(), "HUM_ACTORDEF");
    EXPECT_EQ(a->def.fragment(), nullptr);
    EXPECT_EQ(a->flags, 0x2Eu);
    EXPECT_EQ(a->ref, ad);
    expectVec(a->location, actor.location);
    expectVec(a->rotation, actor.rotation, 1e-4f);
    EXPECT_FLOAT_EQ(a->param, 0.5f);
    expectVec(a->scale, actor.scale);
    EXPECT_EQ(a->lighting, nullptr);
}

// The eight stored values are a to h. The rotation is (b, c, d, a) scaled to unit length and the
// location is (e, f, g) divided by h. In the last row a = -3 and c = 4 give length 5, hence y =
// 0.8 and w = -0.6, and -7, 0, 7 over -2 gives 3.5, 0, -3.5. A negative a keeps its sign on
// loading.
TEST(SkeletonFragments, TrackFrameDecoding)
{
    struct Case
    {
        qint16 stored[8];
        vec4 rotation;
        vec3 location;
    } cases[] = {
        {{16384, 0, 0, 0, 10, 20, 30, 10}, vec4(0, 0, 0, 1), vec3(1, 2, 3)},
        // a = 0: no rotation at all, whatever b, c and d hold.
        {{0, 16384, 0, 0, 0, 0, 0, 0}, vec4(0, 0, 0, 0), vec3(0, 0, 0)},
        // h = 0: no location.
        {{2, 2, 2, 2, 5, 5, 5, 0}, vec4(0.5f, 0.5f, 0.5f, 0.5f), vec3(0, 0, 0)},
        {{-3, 0, 4, 0, -7, 0, 7, -2}, vec4(0, 0.8f, 0, -0.6f), vec3(3.5f, 0, -3.5f)},
    };
    WldWriter writer;
    WldBody body;
    // The second value is the frame count and has to match the rows written by the loop.
    body.u32(0).u32(sizeof(cases) / sizeof(cases[0]));
    for (const Case &c : cases) {
        for (qint16 v : c.stored) {
            body.i16(v);
        }
    }
    const unsigned int id = writer.addFragment(0x12, "T", body);
    LoadedWld loaded(writer);
    TrackDefFragment *track = loaded.get<TrackDefFragment>(id);
    ASSERT_TRUE(track);
    // Fatal on mismatch, because the loop below uses the frame number as an index into cases.
    ASSERT_EQ(track->frames.size(), int(sizeof(cases) / sizeof(cases[0])));
    for (int i = 0; i < track->frames.size(); ++i) {
        SCOPED_TRACE(i);
        expectQuat(track->frames[i].rotation, cases[i].rotation);
        expectVec(track->frames[i].location, cases[i].location);
    }
}

// An actor body with the given stored location z and rotation values.
unsigned int addRawActor(WldWriter &writer, float z, const float rotation[3], float s, float t)
{
    WldBody body(&writer);
    body.nameRef("X_ACTORDEF").u32(0).noRef().f32(1.0f).f32(2.0f).f32(z);
    // The rotation is stored in reverse axis order: rotation[0] loads as z and rotation[2] as x.
    body.f32(rotation[0]).f32(rotation[1]).f32(rotation[2]).f32(0.0f);
    // s and t load as the x and y scale. The body holds no z scale, and the loaded value is 1.
    body.f32(s).f32(t).noRef();
    return writer.addFragment(0x15, "", body);
}

TEST(SkeletonFragments, ActorRotationScaleAndHeightClamp)
{
    // 512 stored units make a full turn, so 128 * 360 / 512 = 90 degrees and 256 gives 180.
    const float rotation[3] = {128.0f, 0.0f, 256.0f};
    // A height strictly between -32768 and -32767 loads as 0, while both end values are kept. The
    // row with -40000 shows that this is a narrow band and not a lower limit.
    struct Case
    {
        float storedZ;
        float z;
    } cases[] = {{-32767.5f, 0.0f},      {-32767.01f, 0.0f},     {-32767.0f, -32767.0f},
                 {-32768.0f, -32768.0f}, {-40000.0f, -40000.0f}, {5.0f, 5.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.storedZ);
        WldWriter writer;
        const unsigned int id = addRawActor(writer, c.storedZ, rotation, 2.0f, 3.0f);
        LoadedWld loaded(writer);
        ActorFragment *actor = loaded.get<ActorFragment>(id);
        ASSERT_TRUE(actor);
        EXPECT_FLOAT_EQ(actor->location.z, c.z);
        EXPECT_FLOAT_EQ(actor->location.x, 1.0f);
        expectVec(actor->rotation, vec3(180.0f, 0.0f, 90.0f));
        expectVec(actor->scale, vec3(2.0f, 3.0f, 1.0f));
    }
}

TEST(SkeletonFragments, SkeletonOptionalPartsFollowTheFlags)
{
    WldWriter writer;
    WldBody body(&writer);
    // Flags 0: no params, no radius, no skins; the bytes after the node are
    // the start of a skin part that must not be read.
    body.u32(0).u32(1).noRef();
    // The single node: its name, flags, null track and mesh references, and a child count of 0.
    body.nameRef("ROOT").u32(0).noRef().noRef().u32(0);
    // Read as a skin part, this would be one skin with link 5, and both lists checked at the end
    // would be non-empty.
    body.u32(1).ref(0).u32(5);
    const unsigned int id = writer.addFragment(0x10, "S_HS_DEF", body);
    LoadedWld loaded(writer);
    HierSpriteDefFragment *skeleton = loaded.get<HierSpriteDefFragment>(id);
    ASSERT_TRUE(skeleton);
    EXPECT_FLOAT_EQ(skeleton->boundingRadius, 0.0f);
    EXPECT_EQ(skeleton->params[0], 0u);
    ASSERT_EQ(skeleton->nodes.size(), 1);
    EXPECT_EQ(skeleton->nodes[0].name.name(), "ROOT");
    EXPECT_TRUE(skeleton->skins.isEmpty());
    EXPECT_TRUE(skeleton->skinLinks.isEmpty());
}

TEST(SkeletonFragments, ActorLightingMustBeAMeshLightingFragment)
{
    // The wrong actor points at the lighting definition, which exists but is of another kind. Its
    // lighting loads as null, while the actor itself still loads.
    WldWriter writer;
    const unsigned int lightingDef = WldGeometryWriter::addMeshLightingDef(writer, "", {});
    const unsigned int lighting =
        WldGeometryWriter::addMeshLighting(writer, "", {WldRef::fragment(lightingDef), 0});
    Kit::Actor good;
    good.lighting = WldRef::fragment(lighting);
    Kit::Actor wrong;
    wrong.lighting = WldRef::fragment(lightingDef);
    const unsigned int goodId = Kit::addActor(writer, "", good);
    const unsigned int wrongId = Kit::addActor(writer, "", wrong);
    LoadedWld loaded(writer);
    ASSERT_TRUE(loaded.get<ActorFragment>(goodId) && loaded.get<ActorFragment>(wrongId));
    EXPECT_EQ(loaded.get<ActorFragment>(goodId)->lighting,
              loaded.get<MeshLightingFragment>(lighting));
    EXPECT_EQ(loaded.get<ActorFragment>(wrongId)->lighting, nullptr);
}

} // namespace
