#include "export/GltfCharacterExporter.h"

#include "core/animation/Animation.h"
#include "core/animation/Skeleton.h"
#include "core/wld/WLDFragment.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "export/ExportPackHost.h"
#include "export/GltfBuilder.h"
#include "export/GltfFrame.h"
#include "game/model/CharacterModel.h"
#include "game/model/WLDMesh.h"
#include "game/model/WLDModelSkin.h"
#include "game/pack/CharacterPack.h"
#include "game/pack/ObjectPack.h"

#include <QFileInfo>
#include <QMatrix4x4>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

vec4 unitRotation(const vec4 &q)
{
    const float length = std::sqrt(vec4::dot(q, q));
    if (!(length > 1e-6f) || !std::isfinite(length))
        return vec4(0.0f, 0.0f, 0.0f, 1.0f);
    return q * (1.0f / length);
}

QString nodeName(const SkeletonNode &node, int index)
{
    const QString name = node.name.name();
    return name.isEmpty() ? QStringLiteral("node %1").arg(index) : name;
}

matrix4 inverted(const matrix4 &m)
{
    return matrix4(m.toQMatrix().inverted());
}

} // namespace

const QStringList &GltfCharacterExporter::attachmentPointNames()
{
    static const QStringList names = {QStringLiteral("HEAD_POINT"), QStringLiteral("GUILD_POINT"),
                                      QStringLiteral("L_POINT"), QStringLiteral("R_POINT"),
                                      QStringLiteral("SHIELD_POINT")};
    return names;
}

bool GltfCharacterExporter::fail(const QString &error)
{
    m_error = error;
    return false;
}

QStringList GltfCharacterExporter::modelCodes(const QString &archivePath)
{
    m_error.clear();
    if (!QFileInfo(archivePath).isFile()) {
        fail(QStringLiteral("no such file '%1'").arg(archivePath));
        return {};
    }
    ExportPackHost host;
    QStringList codes;
    if (CharacterPack *pack = host.packs()->loadCharacters(archivePath))
        codes += pack->models().keys();
    if (ObjectPack *pack = host.packs()->loadObjects(archivePath)) {
        for (const QString &code : pack->models().keys()) {
            if (!codes.contains(code))
                codes.append(code);
        }
    }
    codes.sort();
    return codes;
}

bool GltfCharacterExporter::exportModel(const QString &archivePath, const QString &code,
                                        const QString &path, int skin,
                                        const ExportProgress &progress)
{
    m_error.clear();
    m_summary = Summary();
    if (!QFileInfo(archivePath).isFile())
        return fail(QStringLiteral("no such file '%1'").arg(archivePath));

    ExportPackHost host;
    CharacterPack *characters = host.packs()->loadCharacters(archivePath);
    if (characters)
        characters->resolveAnimations();
    CharacterModel *character = characters ? characters->models().value(code, nullptr) : nullptr;
    WLDMesh *object = nullptr;
    if (!character) {
        ObjectPack *objects = host.packs()->loadObjects(archivePath);
        object = objects ? objects->models().value(code, nullptr) : nullptr;
    }
    if (!character && !object)
        return fail(QStringLiteral("no model '%1' in the archive '%2'").arg(code, archivePath));
    if (object && skin > 0)
        return fail(QStringLiteral("the model '%1' has no skin %2").arg(code).arg(skin));

    GltfBuilder builder;
    tinygltf::Node rootNode;
    rootNode.name = code.toStdString();
    const int root = builder.addNode(rootNode);
    builder.addRoot(root);
    const QString cancelled = QStringLiteral("export cancelled");

    if (object) {
        tinygltf::Mesh mesh;
        mesh.name = code.toStdString();
        builder.appendPrimitives(mesh, object, object->palette(), 0);
        builder.model().nodes[size_t(root)].mesh = builder.addMesh(mesh);
        m_summary.skins = 1;
        if (!builder.writeGlb(path, m_error, &m_summary.bytes))
            return false;
        if (progress)
            progress(1, 1);
        return true;
    }
    m_summary.character = true;

    std::vector<WLDModelSkin *> skins;
    for (WLDModelSkin *entry : character->skins()) {
        if (entry && (skin == ALL_SKINS || int(entry->id()) == skin))
            skins.push_back(entry);
    }
    if (skins.empty())
        return fail(QStringLiteral("the model '%1' has no skin %2").arg(code).arg(skin));

    Skeleton *skeleton = character->skeleton();
    const QMap<QString, Animation *> animations =
        skeleton ? skeleton->animations() : QMap<QString, Animation *>();
    const int total = int(skins.size()) + animations.size() + 1;
    int done = 0;
    auto step = [&]() { return !progress || progress(++done, total); };

    // The rest pose: each node's own transform and its place in the model.
    std::vector<BoneTransform> pose;
    std::vector<int> jointNodes;
    int skinIndex = -1;
    if (skeleton && skeleton->nodeCount() > 0) {
        const QVector<SkeletonNode> tree = skeleton->tree();
        const int count = tree.size();
        const QVector<BoneTrack> poseTracks = skeleton->pose()->tracks();
        std::vector<BoneTransform> local(size_t(count), BoneTransform::identity());
        for (int k = 0; k < count && k < poseTracks.size(); k++)
            local[size_t(k)] = poseTracks[k].interpolate(0.0);
        // Nodes that the walk from the root does not reach hang from the model's node.
        pose = local;
        skeleton->pose()->transformationsAtFrame(pose.data(), count, 0.0);

        std::vector<int> parents(size_t(count), -1);
        for (const Skeleton::WalkStep &step : skeleton->walkOrder())
            parents[size_t(step.node)] = step.parent;
        for (int k = 0; k < count; k++) {
            tinygltf::Node node;
            node.name = nodeName(tree[k], k).toStdString();
            const BoneTransform converted = GltfFrame::transform(local[size_t(k)]);
            node.translation = GltfBuilder::array(converted.location);
            node.rotation = GltfBuilder::array(unitRotation(converted.rotation));
            jointNodes.push_back(builder.addNode(node));
        }
        for (int k = 0; k < count; k++) {
            const int parent = parents[size_t(k)];
            builder.addChild(parent >= 0 ? jointNodes[size_t(parent)] : root,
                             jointNodes[size_t(k)]);
        }

        std::vector<matrix4> inverseBinds;
        inverseBinds.reserve(size_t(count));
        for (int k = 0; k < count; k++)
            inverseBinds.push_back(inverted(GltfFrame::matrix(pose[size_t(k)])));
        tinygltf::Skin gltfSkin;
        gltfSkin.name = code.toStdString();
        gltfSkin.joints = jointNodes;
        gltfSkin.skeleton = root;
        gltfSkin.inverseBindMatrices = builder.addMatrices(inverseBinds);
        builder.model().skins.push_back(gltfSkin);
        skinIndex = 0;
        m_summary.joints = count;

        for (const QString &point : attachmentPointNames()) {
            const int track = skeleton->pose()->findTrack(point);
            if (track < 0 || track >= count)
                continue;
            tinygltf::Node node;
            node.name = point.toStdString();
            builder.addChild(jointNodes[size_t(track)], builder.addNode(node));
            m_summary.attachmentPoints++;
        }
    }

    const std::vector<BoneTransform> *binding = skinIndex >= 0 ? &pose : nullptr;
    WLDMaterialPalette *palette = character->mainMesh()->palette();
    // Each skin is a scene of its own over the one skeleton, so that a reader shows one skin
    // at a time; a skinned mesh's node takes no transform, so it stands beside the model's.
    float lowest = 0.0f;
    bool hasVertices = false;
    for (size_t k = 0; k < skins.size(); k++) {
        WLDModelSkin *entry = skins[k];
        tinygltf::Mesh mesh;
        mesh.name = QStringLiteral("%1 skin %2").arg(code).arg(entry->id()).toStdString();
        for (WLDMesh *part : entry->parts())
            builder.appendPrimitives(mesh, part, palette, entry->id(), binding);
        for (const tinygltf::Primitive &primitive : mesh.primitives) {
            const tinygltf::Accessor &positions =
                builder.model().accessors[size_t(primitive.attributes.at("POSITION"))];
            if (positions.minValues.size() == 3 && positions.count > 0) {
                lowest = hasVertices ? std::min(lowest, float(positions.minValues[1]))
                                     : float(positions.minValues[1]);
                hasVertices = true;
            }
        }
        tinygltf::Node node;
        node.name = mesh.name;
        node.mesh = builder.addMesh(mesh);
        if (node.mesh >= 0)
            node.skin = skinIndex;
        tinygltf::Value::Object extras;
        extras["skin"] = tinygltf::Value(int(entry->id()));
        node.extras = tinygltf::Value(extras);
        const int scene = k == 0 ? 0 : builder.addScene(mesh.name);
        if (k > 0)
            builder.addRoot(root, scene);
        builder.model().scenes[size_t(scene)].name = mesh.name;
        builder.addRoot(builder.addNode(node), scene);
        m_summary.skins++;
        if (!step())
            return fail(cancelled);
    }
    // The feet of the rest pose stand on the ground.
    if (hasVertices && lowest != 0.0f)
        builder.model().nodes[size_t(root)].translation = {0.0, GltfBuilder::number(-lowest), 0.0};

    // Key frame times depend only on the count, so tracks of one length share them. A track
    // loops: its first frame closes it once more.
    std::map<quint32, int> timeAccessors, scaleAccessors;
    auto keyCount = [](quint32 frames) { return frames > 1 ? frames + 1 : 1u; };
    auto timesFor = [&](quint32 frames) {
        auto found = timeAccessors.find(frames);
        if (found != timeAccessors.end())
            return found->second;
        std::vector<float> times;
        for (quint32 i = 0; i < keyCount(frames); i++)
            times.push_back(float(i) / float(Animation::FRAMES_PER_SECOND));
        const int accessor = builder.addTimes(times);
        timeAccessors[frames] = accessor;
        return accessor;
    };
    auto scalesFor = [&](quint32 frames) {
        auto found = scaleAccessors.find(frames);
        if (found != scaleAccessors.end())
            return found->second;
        const int accessor =
            builder.addVec3(std::vector<vec3>(keyCount(frames), vec3(1.0f, 1.0f, 1.0f)), false);
        scaleAccessors[frames] = accessor;
        return accessor;
    };

    for (auto it = animations.constBegin(); it != animations.constEnd(); ++it) {
        const Animation *animation = it.value();
        if (!animation)
            continue;
        tinygltf::Animation gltfAnimation;
        gltfAnimation.name = it.key().toStdString();
        const QVector<BoneTrack> tracks = animation->tracks();
        for (int k = 0; k < tracks.size() && k < int(jointNodes.size()); k++) {
            const BoneTrack &track = tracks[k];
            const quint32 frames = track.frames ? track.frameCount : 0;
            std::vector<vec3> locations;
            std::vector<vec4> rotations;
            for (quint32 i = 0; i < keyCount(frames); i++) {
                const BoneTransform t = frames == 0
                                            ? BoneTransform::identity()
                                            : GltfFrame::transform(track.frames[i % frames]);
                locations.push_back(t.location);
                rotations.push_back(unitRotation(t.rotation));
            }
            const int input = timesFor(frames);
            const int locationOutput = builder.addVec3(locations, false);
            const int rotationOutput = builder.addVec4(rotations);
            const int scaleOutput = scalesFor(frames);
            const std::pair<const char *, int> paths[] = {{"translation", locationOutput},
                                                          {"rotation", rotationOutput},
                                                          {"scale", scaleOutput}};
            for (const auto &entry : paths) {
                tinygltf::AnimationSampler sampler;
                sampler.input = input;
                sampler.output = entry.second;
                sampler.interpolation = "LINEAR";
                gltfAnimation.samplers.push_back(sampler);
                tinygltf::AnimationChannel channel;
                channel.sampler = int(gltfAnimation.samplers.size()) - 1;
                channel.target_node = jointNodes[size_t(k)];
                channel.target_path = entry.first;
                gltfAnimation.channels.push_back(channel);
            }
        }
        if (!gltfAnimation.channels.empty()) {
            builder.model().animations.push_back(gltfAnimation);
            m_summary.animations++;
        }
        if (!step())
            return fail(cancelled);
    }

    if (!builder.writeGlb(path, m_error, &m_summary.bytes))
        return false;
    step();
    return true;
}
