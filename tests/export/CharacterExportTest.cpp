/*
 * Exports characters and held items from the demo archives to .glb files, then reads the files
 * back and compares them with what a pack loads from the same archive. Each test gets its own
 * temporary directory from the fixture, so no file carries over from one test to another. Files
 * are read through loadGlb and floats, and their conformance is checked by passesValidator.
 * Expected values come from the loaded skeleton and mesh, put through the GltfFrame conversion by
 * hand.
 */
#include "GltfTestSupport.h"

#include "core/animation/Animation.h"
#include "core/animation/Skeleton.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "export/ExportPackHost.h"
#include "export/GltfCharacterExporter.h"
#include "export/GltfFrame.h"
#include "game/model/CharacterModel.h"
#include "game/model/WLDMesh.h"
#include "game/model/WLDModelSkin.h"
#include "game/pack/CharacterPack.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Uses an absolute tolerance of 0.001 and stops at the first element beyond it. The pointers carry
// no length, so both arrays must hold at least count floats.
testing::AssertionResult near(const float *actual, const float *expected, int count)
{
    for (int i = 0; i < count; i++) {
        if (std::fabs(actual[i] - expected[i]) > 1e-3f)
            return testing::AssertionFailure()
                   << "element " << i << ": " << actual[i] << ", expected " << expected[i];
    }
    return testing::AssertionSuccess();
}

// Copies the block of 16 floats for joint k, so k = 2 takes elements 32 to 47. They are kept in
// stored order, without a transpose; glTF stores matrices column by column.
matrix4 matrixAt(const std::vector<float> &values, int k)
{
    matrix4 m;
    std::copy_n(values.begin() + k * 16, 16, m.data());
    return m;
}

class CharacterExportTest : public testing::Test
{
protected:
    QString archive(const char *name) const { return QDir(demoWorldDir()).filePath(name); }
    QString output(const QString &name) const { return out.filePath(name); }

    QTemporaryDir out;
};

TEST_F(CharacterExportTest, EveryDemoModelAndHeldItemPassesTheValidator)
{
    int exported = 0;
    for (const char *name : {"global_chr.s3d", "gequip.s3d"}) {
        GltfCharacterExporter exporter;
        const QStringList codes = exporter.modelCodes(archive(name));
        // An empty list would skip the inner loop and let the archive pass without exporting
        // anything.
        ASSERT_FALSE(codes.isEmpty()) << name;
        for (const QString &code : codes) {
            const QString path = output(code + ".glb");
            ASSERT_TRUE(exporter.exportModel(archive(name), code, path))
                << exporter.error().toStdString();
            EXPECT_TRUE(passesValidator(path)) << code.toStdString();
            exported++;
        }
    }
    // A floor over both archives together, so the test cannot pass on a handful of models if the
    // demo world shrinks.
    EXPECT_GE(exported, 4);
}

// Joints, bind matrices, skinned positions and key frames read back as the pack loaded them.
TEST_F(CharacterExportTest, RoundTripMatchesTheLoadedCharacter)
{
    ExportPackHost host;
    // The exporter below is given only the archive path, not this pack, which serves as the source
    // of the expected values.
    CharacterPack *pack = host.packs()->loadCharacters(archive("global_chr.s3d"));
    ASSERT_TRUE(pack);
    // Has to come before the skeleton's animations are read, since their number and codes are
    // compared with the file further down.
    pack->resolveAnimations();
    ASSERT_FALSE(pack->models().isEmpty());
    const QString code = pack->models().firstKey();
    CharacterModel *character = pack->models().first();
    Skeleton *skeleton = character->skeleton();
    ASSERT_TRUE(skeleton);

    const QString path = output("character.glb");
    GltfCharacterExporter exporter;
    ASSERT_TRUE(exporter.exportModel(archive("global_chr.s3d"), code, path));
    tinygltf::Model model;
    ASSERT_TRUE(loadGlb(path, model));

    // A glTF skin is a set of joints, not a look as in WLDModelSkin, so one is expected however
    // many skins the character has.
    ASSERT_EQ(model.skins.size(), 1u);
    const tinygltf::Skin &skin = model.skins[0];
    ASSERT_EQ(skin.joints.size(), size_t(skeleton->nodeCount()));
    // Joint k has to be skeleton node k, because the bind matrices and animation channels below
    // are indexed the same way.
    EXPECT_EQ(model.nodes[size_t(skin.joints[0])].name,
              skeleton->tree()[0].name.name().toStdString());

    // Inverse bind matrices undo each node's rest transform.
    QVector<BoneTransform> pose(skeleton->nodeCount(), BoneTransform::identity());
    // Frame 0 of the skeleton's pose is the rest pose. The same array later places the first
    // vertex.
    ASSERT_TRUE(skeleton->pose()->transformationsAtFrame(pose, 0.0));
    const std::vector<float> inverseBinds = floats(model, skin.inverseBindMatrices);
    ASSERT_EQ(inverseBinds.size(), size_t(skeleton->nodeCount()) * 16);
    for (int k = 0; k < skeleton->nodeCount(); k++) {
        // The pose is multiplied without walking up the parents, so each entry must already be in
        // model space. The product of a transform and its inverse is the identity, within the
        // tolerance of near.
        const matrix4 product = GltfFrame::matrix(pose[k]) * matrixAt(inverseBinds, k);
        matrix4 identity;
        identity.setIdentity();
        EXPECT_TRUE(near(product.data(), identity.data(), 16)) << "joint " << k;
    }

    // One mesh per skin under the model's node; its first vertex sits where its bone puts it.
    const int skinCount = int(std::count_if(character->skins().begin(), character->skins().end(),
                                            [](WLDModelSkin *s) { return s != nullptr; }));
    // Null entries in the character's skin list are left out of the expected number.
    EXPECT_EQ(model.meshes.size(), size_t(skinCount));
    WLDMesh *mainMesh = character->defaultSkin()->parts().at(0);
    const MeshDefFragment *def = mainMesh->def();
    // Relies on the exporter writing the default skin's main mesh first and keeping that mesh's
    // first vertex in front.
    const tinygltf::Primitive &primitive = model.meshes[0].primitives.at(0);
    ASSERT_EQ(primitive.attributes.count("JOINTS_0"), 1u);
    const std::vector<float> positions = floats(model, primitive.attributes.at("POSITION"));
    ASSERT_GT(def->vertexCount(), 0);
    // The first piece covers vertex 0, so its index names the bone. A mesh without pieces hangs
    // from node 0.
    const int bone = def->vertexPieces.isEmpty() ? 0 : def->vertexPieces[0].index;
    // Vertices are stored relative to the mesh center, which must be added before the bone moves
    // the point. The change to glTF axes comes last, as the pose is still in the source frame.
    const vec3 expected = GltfFrame::position(pose[bone].map(def->vertex(0) + def->center));
    const float wanted[3] = {expected.x, expected.y, expected.z};
    EXPECT_TRUE(near(positions.data(), wanted, 3));

    // Every animation by its code; a track of n frames has n + 1 keys, the first closing the
    // loop, and its values are the converted key frames.
    const QMap<QString, Animation *> animations = skeleton->animations();
    ASSERT_EQ(model.animations.size(), size_t(animations.size()));
    int index = 0;
    // QMap iterates in key order, and the file's animations must follow the same order for index
    // to match.
    for (auto it = animations.constBegin(); it != animations.constEnd(); ++it, ++index) {
        const tinygltf::Animation &animation = model.animations[size_t(index)];
        EXPECT_EQ(animation.name, it.key().toStdString());
        ASSERT_EQ(animation.channels.size(), size_t(skeleton->nodeCount()) * 3);
        const QVector<BoneTrack> tracks = it.value()->tracks();
        // Channels come in threes per joint, translation first and rotation second, so joint 1
        // owns channels 3 to 5.
        const BoneTrack &track = tracks[1];
        const tinygltf::AnimationChannel &translation = animation.channels[3];
        const tinygltf::AnimationChannel &rotation = animation.channels[4];
        EXPECT_EQ(translation.target_path, "translation");
        EXPECT_EQ(rotation.target_path, "rotation");
        EXPECT_EQ(translation.target_node, skin.joints[1]);
        const tinygltf::AnimationSampler &sampler = animation.samplers[size_t(rotation.sampler)];
        // A track of 8 frames gives 9 keys. A single frame has no loop to close and stays one key.
        const size_t keys = track.frameCount > 1 ? track.frameCount + 1 : 1;
        EXPECT_EQ(model.accessors[size_t(sampler.input)].count, keys);
        const std::vector<float> times = floats(model, sampler.input);
        if (keys > 1) {
            // Keys are a tenth of a second apart.
            EXPECT_FLOAT_EQ(times[1], 0.1f);
        }
        const std::vector<float> rotations = floats(model, sampler.output);
        const std::vector<float> locations =
            floats(model, animation.samplers[size_t(translation.sampler)].output);
        // The last real frame, not the key that closes the loop: with 8 frames this is 7, while
        // key 8 repeats frame 0.
        const quint32 last = track.frameCount - 1;
        const BoneTransform frame = GltfFrame::transform(track.frames[last]);
        const float location[3] = {frame.location.x, frame.location.y, frame.location.z};
        EXPECT_TRUE(near(locations.data() + last * 3, location, 3)) << it.key().toStdString();
        // glTF rotations are unit quaternions, so the source is normalised before comparing. The
        // comparison goes by component, so the sign has to match as well, although q and -q are
        // the same rotation.
        const float length = std::sqrt(vec4::dot(frame.rotation, frame.rotation));
        const float quaternion[4] = {frame.rotation.x / length, frame.rotation.y / length,
                                     frame.rotation.z / length, frame.rotation.w / length};
        // A rotation key takes four floats and a translation key three, so key 7 starts at 28 here
        // and at 21 above.
        EXPECT_TRUE(near(rotations.data() + last * 4, quaternion, 4)) << it.key().toStdString();
    }

    // The attachment points are nodes named after their tracks.
    int points = 0;
    for (const tinygltf::Node &node : model.nodes) {
        if (GltfCharacterExporter::attachmentPointNames().contains(
                QString::fromStdString(node.name)))
            points++;
    }
    EXPECT_EQ(points, exporter.summary().attachmentPoints);
    // Without this, zero nodes and a summary of zero would count as a match.
    EXPECT_GT(points, 0);
}

TEST_F(CharacterExportTest, SkinOptionPicksOneSkin)
{
    GltfCharacterExporter exporter;
    const QString code = exporter.modelCodes(archive("global_chr.s3d")).first();
    const QString path = output("one.glb");
    // The last argument is a skin index; leaving it out, as the other tests do, exports all the
    // skins.
    ASSERT_TRUE(exporter.exportModel(archive("global_chr.s3d"), code, path, 1));
    tinygltf::Model model;
    ASSERT_TRUE(loadGlb(path, model));
    EXPECT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(exporter.summary().skins, 1);

    // Both failures reuse the exporter that just succeeded, so each must replace the error text,
    // and neither may leave a file behind.
    EXPECT_FALSE(exporter.exportModel(archive("global_chr.s3d"), code, output("no.glb"), 99));
    EXPECT_EQ(exporter.error(), QStringLiteral("the model '%1' has no skin 99").arg(code));
    EXPECT_FALSE(exporter.exportModel(archive("global_chr.s3d"), "ZZZ", output("no.glb")));
    EXPECT_TRUE(exporter.error().startsWith("no model 'ZZZ'"));
    EXPECT_FALSE(QFileInfo::exists(output("no.glb")));
}

// Each skin is a scene of its own over the shared skeleton, the first the default, and the
// rest pose stands on y = 0.
TEST_F(CharacterExportTest, EachSkinIsASceneStandingOnTheGround)
{
    GltfCharacterExporter exporter;
    const QString path = output("hum.glb");
    ASSERT_TRUE(exporter.exportModel(archive("global_chr.s3d"), "HUM", path));
    tinygltf::Model model;
    ASSERT_TRUE(loadGlb(path, model));
    ASSERT_EQ(model.scenes.size(), size_t(exporter.summary().skins));
    ASSERT_GE(model.scenes.size(), 2u);
    EXPECT_EQ(model.defaultScene, 0);
    const int root = model.scenes[0].nodes.at(0);
    EXPECT_EQ(model.nodes[size_t(root)].name, "HUM");
    // A set, so a mesh shared by two scenes counts once and the size check after the loop fails.
    std::set<int> meshes;
    float lowest = 1e9f;
    for (size_t s = 0; s < model.scenes.size(); s++) {
        const tinygltf::Scene &scene = model.scenes[s];
        ASSERT_EQ(scene.nodes.size(), 2u) << "scene " << s;
        EXPECT_EQ(scene.nodes[0], root);
        const tinygltf::Node &skin = model.nodes[size_t(scene.nodes[1])];
        EXPECT_EQ(scene.name, skin.name);
        EXPECT_EQ(skin.skin, 0);
        ASSERT_GE(skin.mesh, 0);
        meshes.insert(skin.mesh);
        // glTF requires bounds on POSITION accessors, so the lowest y is read from minValues[1]
        // without decoding vertices. It is taken over all skins because they share one lift.
        for (const tinygltf::Primitive &primitive : model.meshes[size_t(skin.mesh)].primitives)
            lowest = std::min(
                lowest,
                float(model.accessors[size_t(primitive.attributes.at("POSITION"))].minValues[1]));
    }
    EXPECT_EQ(meshes.size(), model.scenes.size());
    // The root's translation raises the skeleton: if the lowest vertex is at y = -3, the lift must
    // be 3. The mesh bounds do not include it, hence the sum below.
    const std::vector<double> &lift = model.nodes[size_t(root)].translation;
    ASSERT_EQ(lift.size(), 3u);
    EXPECT_GT(lift[1], 0.5) << "the origin is not at the feet";
    EXPECT_NEAR(lowest + float(lift[1]), 0.0f, 1e-4f);

    // The attachment points hang from their joints still.
    int points = 0;
    for (const tinygltf::Node &node : model.nodes) {
        for (const QString &name : GltfCharacterExporter::attachmentPointNames())
            points += node.name == name.toStdString() ? 1 : 0;
    }
    EXPECT_EQ(points, exporter.summary().attachmentPoints);
    EXPECT_GT(points, 0);

    // Overwrites the full export; with one skin picked, a single scene remains.
    ASSERT_TRUE(exporter.exportModel(archive("global_chr.s3d"), "HUM", path, 1));
    tinygltf::Model one;
    ASSERT_TRUE(loadGlb(path, one));
    EXPECT_EQ(one.scenes.size(), 1u);
    EXPECT_TRUE(passesValidator(path));
}

} // namespace
