/*
 * Turns one model of an archive, a skinned character or a static mesh, into a binary glTF file.
 * exportModel looks the code up among the characters first and then among the objects, and hands
 * over to exportCharacter or exportObject, which fill one GltfBuilder and write it out at the end.
 * For a character the order matters: the rig comes first, since the skins are bound to its rest
 * pose and the animations target its joint nodes. The index of the model's root node ties rig,
 * scenes and ground lift together. Progress and cancelling run through a Step callback, and a
 * failure leaves its text in m_error.
 */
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
#include <functional>
#include <map>
#include <vector>

namespace {

// glTF takes only unit quaternions as rotations. (0, 0, 0, 2) has length 2 and becomes (0, 0, 0,
// 1); one too short to have a direction becomes the identity.
vec4 unitRotation(const vec4 &q)
{
    const float length = std::sqrt(vec4::dot(q, q));
    // The negated comparison also catches NaN, for which every comparison is false; an infinite
    // length passes it and needs the second test.
    if (!(length > 1e-6f) || !std::isfinite(length))
        return vec4(0.0f, 0.0f, 0.0f, 1.0f);
    return q * (1.0f / length);
}

// A node without a name is called by its index, such as "node 7", so that it can still be told
// apart in a viewer.
QString nodeName(const SkeletonNode &node, int index)
{
    const QString name = node.name.name();
    return name.isEmpty() ? QStringLiteral("node %1").arg(index) : name;
}

matrix4 inverted(const matrix4 &m)
{
    // QMatrix4x4::inverted returns the identity for a singular matrix, so such input would give no
    // error here.
    return matrix4(m.toQMatrix().inverted());
}

// Told that one more step of the export is done; false when the export is cancelled.
using Step = std::function<bool()>;

// The skeleton as glTF's skin: a joint node per skeleton node under the model's node.
struct Rig
{
    // Each node's place in the model in the rest pose.
    std::vector<BoneTransform> pose;
    // Entry k is the glTF node of skeleton node k. Parent links, bone tracks and attachment points
    // all index by this, so the order must stay that of the skeleton's tree.
    std::vector<int> jointNodes;
    // Index into the model's skins; -1 stands for no skin, both here and in a glTF node.
    int skin = -1;
    int attachmentPoints = 0;
};

// The rest pose's own transform of each node.
std::vector<BoneTransform> restTransforms(Skeleton *skeleton, int count)
{
    const QVector<BoneTrack> poseTracks = skeleton->pose()->tracks();
    std::vector<BoneTransform> local(size_t(count), BoneTransform::identity());
    // The pose may have fewer tracks than the skeleton has nodes: with 5 nodes and 3 tracks, nodes
    // 3 and 4 keep the identity.
    for (int k = 0; k < count && k < poseTracks.size(); k++)
        local[size_t(k)] = poseTracks[k].interpolate(0.0);
    return local;
}

// Makes all the nodes in one pass and links them in a second, because a parent may come after its
// child in the tree and would have no glTF index yet. rig.pose stays in the files' frame; addRig
// converts it.
void addJointNodes(GltfBuilder &builder, Skeleton *skeleton, int root, Rig &rig)
{
    const QVector<SkeletonNode> tree = skeleton->tree();
    const int count = tree.size();
    const std::vector<BoneTransform> local = restTransforms(skeleton, count);
    // Nodes that the walk from the root does not reach hang from the model's node.
    rig.pose = local;
    // rig.pose goes in as a copy of the local transforms, so an entry that this call leaves alone
    // still holds a valid place for a node directly under the root.
    skeleton->pose()->transformationsAtFrame(rig.pose.data(), count, 0.0);

    // A node that the walk does not visit keeps -1 and is linked to the model's node below.
    std::vector<int> parents(size_t(count), -1);
    for (const Skeleton::WalkStep &walk : skeleton->walkOrder())
        parents[size_t(walk.node)] = walk.parent;
    for (int k = 0; k < count; k++) {
        tinygltf::Node node;
        node.name = nodeName(tree[k], k).toStdString();
        // The local transform goes into the node, not the place in the model, since a glTF reader
        // multiplies the transforms down the tree itself.
        const BoneTransform converted = GltfFrame::transform(local[size_t(k)]);
        node.translation = GltfBuffers::array(converted.location);
        node.rotation = GltfBuffers::array(unitRotation(converted.rotation));
        rig.jointNodes.push_back(builder.addNode(node));
    }
    for (int k = 0; k < count; k++) {
        const int parent = parents[size_t(k)];
        builder.addChild(parent >= 0 ? rig.jointNodes[size_t(parent)] : root,
                         rig.jointNodes[size_t(k)]);
    }
}

// Each point that the pose knows becomes an empty node under its joint. It has no transform of its
// own, so it moves exactly with the joint. These nodes stay out of rig.jointNodes and so out of
// the skin, whose joints must match the inverse bind matrices one to one.
void addAttachmentPoints(GltfBuilder &builder, Skeleton *skeleton, Rig &rig)
{
    const int count = int(rig.jointNodes.size());
    for (const QString &point : GltfCharacterExporter::attachmentPointNames()) {
        const int track = skeleton->pose()->findTrack(point);
        // Track numbers serve as joint numbers, so a track past the last joint is passed over like
        // a missing one.
        if (track < 0 || track >= count)
            continue;
        tinygltf::Node node;
        node.name = point.toStdString();
        builder.addChild(rig.jointNodes[size_t(track)], builder.addNode(node));
        rig.attachmentPoints++;
    }
}

// Without a skeleton, or one without nodes, the rig has no skin.
Rig addRig(GltfBuilder &builder, Skeleton *skeleton, int root, const QString &code)
{
    Rig rig;
    if (!skeleton || skeleton->nodeCount() == 0)
        return rig;
    addJointNodes(builder, skeleton, root, rig);
    std::vector<matrix4> inverseBinds;
    inverseBinds.reserve(rig.pose.size());
    // An inverse bind matrix takes a vertex from the model's space to its joint's. It is built
    // from the converted place so that it agrees with the converted nodes: an unturned joint at
    // (0, 0, 3) in the files stands at (0, 3, 0) in glTF, and its matrix moves by (0, -3, 0).
    for (const BoneTransform &place : rig.pose)
        inverseBinds.push_back(inverted(GltfFrame::matrix(place)));
    tinygltf::Skin gltfSkin;
    gltfSkin.name = code.toStdString();
    gltfSkin.joints = rig.jointNodes;
    // All joints hang below this node, also those that the walk did not reach, so it is their
    // common root as glTF requires.
    gltfSkin.skeleton = root;
    gltfSkin.inverseBindMatrices = builder.buffers().addMatrices(inverseBinds);
    builder.model().skins.push_back(gltfSkin);
    // Counts on this being the first skin in the model: addRig runs once per export, on a new
    // builder.
    rig.skin = 0;
    addAttachmentPoints(builder, skeleton, rig);
    return rig;
}

// Lowers lowest to the mesh's lowest vertex; hasVertices tells whether lowest holds one yet.
void takeLowestPoint(const tinygltf::Model &model, const tinygltf::Mesh &mesh, bool &hasVertices,
                     float &lowest)
{
    // Reads the bounds stored with the position accessors instead of the vertices. Each primitive
    // must have a POSITION attribute, as at() throws without one.
    for (const tinygltf::Primitive &primitive : mesh.primitives) {
        const tinygltf::Accessor &positions =
            model.accessors[size_t(primitive.attributes.at("POSITION"))];
        if (positions.minValues.size() == 3 && positions.count > 0) {
            // Index 1 is y, glTF's up. The first bound replaces the starting 0 instead of being
            // compared with it; otherwise a model whose lowest point is at 0.5 would count as
            // standing at 0.
            lowest = hasVertices ? std::min(lowest, float(positions.minValues[1]))
                                 : float(positions.minValues[1]);
            hasVertices = true;
        }
    }
}

// Each skin is a scene of its own over the one skeleton, so that a reader shows one skin at a
// time; a skinned mesh's node takes no transform, so it stands beside the model's. The model's
// node then lifts the feet of the rest pose onto the ground. False when cancelled.
bool addSkinScenes(GltfBuilder &builder, const std::vector<WLDModelSkin *> &skins,
                   WLDMaterialPalette *palette, const QString &code, int root, const Rig &rig,
                   const Step &step)
{
    // Null when the rig has no skin, so that the parts are then appended without a pose.
    const std::vector<BoneTransform> *binding = rig.skin >= 0 ? &rig.pose : nullptr;
    float lowest = 0.0f;
    bool hasVertices = false;
    for (size_t k = 0; k < skins.size(); k++) {
        WLDModelSkin *entry = skins[k];
        tinygltf::Mesh mesh;
        mesh.name = QStringLiteral("%1 skin %2").arg(code).arg(entry->id()).toStdString();
        for (WLDMesh *part : entry->parts())
            builder.appendPrimitives(mesh, part, palette, entry->id(), binding);
        takeLowestPoint(builder.model(), mesh, hasVertices, lowest);
        tinygltf::Node node;
        node.name = mesh.name;
        node.mesh = builder.addMesh(mesh);
        // glTF allows a skin only on a node with a mesh, so a skin that gave no mesh leaves its
        // node without one.
        if (node.mesh >= 0)
            node.skin = rig.skin;
        tinygltf::Value::Object extras;
        extras["skin"] = tinygltf::Value(int(entry->id()));
        node.extras = tinygltf::Value(extras);
        // The first skin takes scene 0, where exportCharacter has already put the model's node.
        // Every later scene is new and must be given that node too, or its mesh would be shown
        // without its joints.
        const int scene = k == 0 ? 0 : builder.addScene(mesh.name);
        if (k > 0)
            builder.addRoot(root, scene);
        builder.model().scenes[size_t(scene)].name = mesh.name;
        builder.addRoot(builder.addNode(node), scene);
        if (!step())
            return false;
    }
    // The lift is one for all exported skins, as they share the root: a lowest point of -2.5 gives
    // the translation (0, 2.5, 0). It reaches a skinned mesh through the joints below the root.
    // The inverse bind matrices must not include it, or it would cancel out.
    if (hasVertices && lowest != 0.0f)
        builder.model().nodes[size_t(root)].translation = {0.0, GltfBuffers::number(-lowest), 0.0};
    return true;
}

// The key frames' accessors. Times depend only on the count, so tracks of one length share
// them, and so do their scales, which never change. A track loops: its first frame closes it
// once more.
class KeyFrames
{
public:
    explicit KeyFrames(GltfBuffers &buffers) : m_buffers(buffers) {}

    // A single frame or none gives one key and needs no closing one; 4 frames give 5 keys.
    static quint32 keyCount(quint32 frames) { return frames > 1 ? frames + 1 : 1u; }

    int times(quint32 frames)
    {
        auto found = m_times.find(frames);
        if (found != m_times.end())
            return found->second;
        std::vector<float> values;
        // For 4 frames the keys lie at 0 to 4 frame lengths, the last being the moment when the
        // first pose returns.
        for (quint32 i = 0; i < keyCount(frames); i++)
            values.push_back(float(i) / float(Animation::FRAMES_PER_SECOND));
        return m_times[frames] = m_buffers.addTimes(values);
    }

    int scales(quint32 frames)
    {
        auto found = m_scales.find(frames);
        if (found != m_scales.end())
            return found->second;
        return m_scales[frames] = m_buffers.addVec3(
                   std::vector<vec3>(keyCount(frames), vec3(1.0f, 1.0f, 1.0f)), false);
    }

private:
    GltfBuffers &m_buffers;
    // Accessor indices by the number of frames, not of keys, so counts 0 and 1 have an entry each
    // although both give one key.
    std::map<quint32, int> m_times;
    std::map<quint32, int> m_scales;
};

// The track's translation, rotation and scale samplers and channels on the joint node.
void addTrack(GltfBuilder &builder, KeyFrames &keys, const BoneTrack &track, int jointNode,
              tinygltf::Animation &animation)
{
    // A track without frame data counts as empty, whatever its frameCount says.
    const quint32 frames = track.frames ? track.frameCount : 0;
    std::vector<vec3> locations;
    std::vector<vec4> rotations;
    for (quint32 i = 0; i < KeyFrames::keyCount(frames); i++) {
        // The remainder brings the closing key back to the first frame: 4 frames are read as 0, 1,
        // 2, 3, 0. An empty track holds its joint at the identity.
        const BoneTransform t = frames == 0 ? BoneTransform::identity()
                                            : GltfFrame::transform(track.frames[i % frames]);
        locations.push_back(t.location);
        rotations.push_back(unitRotation(t.rotation));
    }
    const int input = keys.times(frames);
    const int locationOutput = builder.buffers().addVec3(locations, false);
    const int rotationOutput = builder.buffers().addVec4(rotations);
    const int scaleOutput = keys.scales(frames);
    const std::pair<const char *, int> paths[] = {
        {"translation", locationOutput}, {"rotation", rotationOutput}, {"scale", scaleOutput}};
    // Each path needs a sampler of its own, since the outputs differ, but all three read the same
    // times. Sampler indices count within this animation, so the channel takes the one just
    // pushed.
    for (const auto &entry : paths) {
        tinygltf::AnimationSampler sampler;
        sampler.input = input;
        sampler.output = entry.second;
        sampler.interpolation = "LINEAR";
        animation.samplers.push_back(sampler);
        tinygltf::AnimationChannel channel;
        channel.sampler = int(animation.samplers.size()) - 1;
        channel.target_node = jointNode;
        channel.target_path = entry.first;
        animation.channels.push_back(channel);
    }
}

// Every animation of the skeleton that moves a joint, named by its code; the number added,
// or -1 when cancelled.
int addAnimations(GltfBuilder &builder, const QMap<QString, Animation *> &animations,
                  const std::vector<int> &jointNodes, const Step &step)
{
    // One cache for all animations, so that tracks of equal length share their times and scales
    // across animations as well.
    KeyFrames keys(builder.buffers());
    int added = 0;
    for (auto it = animations.constBegin(); it != animations.constEnd(); ++it) {
        if (const Animation *animation = it.value()) {
            tinygltf::Animation gltfAnimation;
            gltfAnimation.name = it.key().toStdString();
            const QVector<BoneTrack> tracks = animation->tracks();
            // Track k moves joint k; tracks beyond the last joint have no target and are dropped.
            // An animation left without channels is not written, because glTF demands at least
            // one.
            for (int k = 0; k < tracks.size() && k < int(jointNodes.size()); k++)
                addTrack(builder, keys, tracks[k], jointNodes[size_t(k)], gltfAnimation);
            if (!gltfAnimation.channels.empty()) {
                builder.model().animations.push_back(gltfAnimation);
                added++;
            }
        }
        // Entries that add nothing are counted too, as exportCharacter's total includes every
        // entry of the map.
        if (!step())
            return -1;
    }
    return added;
}

} // namespace

const QStringList &GltfCharacterExporter::attachmentPointNames()
{
    // Built at the first call and kept, so the returned reference stays valid.
    static const QStringList names = {QStringLiteral("HEAD_POINT"), QStringLiteral("GUILD_POINT"),
                                      QStringLiteral("L_POINT"), QStringLiteral("R_POINT"),
                                      QStringLiteral("SHIELD_POINT")};
    return names;
}

// Always returns false, so that a caller can record the error and leave in one statement.
bool GltfCharacterExporter::fail(const QString &error)
{
    m_error = error;
    return false;
}

// Gathers the codes of both kinds of pack. A code that is in both is listed once, just as
// exportModel gives only one of the two models for it.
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

// A code found among the characters is never looked up among the objects, so the character wins
// when both have it. The error and the summary are reset first, and so describe the latest call
// only.
bool GltfCharacterExporter::exportModel(const QString &archivePath, const QString &code,
                                        const QString &path, int skin,
                                        const ExportProgress &progress)
{
    m_error.clear();
    m_summary = Summary();
    if (!QFileInfo(archivePath).isFile())
        return fail(QStringLiteral("no such file '%1'").arg(archivePath));

    // Stays in scope until the file is written, as the models used below come from its packs.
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
    // An object has a single look, which counts as skin 0: ALL_SKINS and 0 are accepted, 1 is an
    // error.
    if (object && skin > 0)
        return fail(QStringLiteral("the model '%1' has no skin %2").arg(code).arg(skin));
    if (object)
        return exportObject(object, code, path, progress);
    return exportCharacter(character, code, path, skin, progress);
}

// The mesh sits on the root node itself and is not lifted, which keeps the object's origin.
// Progress is told once, after the file is written, so its answer changes nothing.
bool GltfCharacterExporter::exportObject(WLDMesh *object, const QString &code, const QString &path,
                                         const ExportProgress &progress)
{
    GltfBuilder builder;
    tinygltf::Node rootNode;
    rootNode.name = code.toStdString();
    const int root = builder.addNode(rootNode);
    builder.addRoot(root);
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

bool GltfCharacterExporter::exportCharacter(CharacterModel *character, const QString &code,
                                            const QString &path, int skin,
                                            const ExportProgress &progress)
{
    m_summary.character = true;
    std::vector<WLDModelSkin *> skins;
    // Skins are chosen by their id, not by their position in the list, and null entries are passed
    // over. The first one kept becomes the default scene, so asking for skin 2 alone makes it
    // scene 0.
    for (WLDModelSkin *entry : character->skins()) {
        if (entry && (skin == ALL_SKINS || int(entry->id()) == skin))
            skins.push_back(entry);
    }
    if (skins.empty())
        return fail(QStringLiteral("the model '%1' has no skin %2").arg(code).arg(skin));

    Skeleton *skeleton = character->skeleton();
    const QMap<QString, Animation *> animations =
        skeleton ? skeleton->animations() : QMap<QString, Animation *>();
    // One step per skin, one per animation and one for writing the file: 2 skins and 30 animations
    // make 33.
    const int total = int(skins.size()) + animations.size() + 1;
    int done = 0;
    // Without a progress function nothing is counted and the export can't be cancelled. The lambda
    // holds done and total by reference, so it must not outlive this call.
    const Step step = [&]() { return !progress || progress(++done, total); };
    const QString cancelled = QStringLiteral("export cancelled");

    GltfBuilder builder;
    tinygltf::Node rootNode;
    rootNode.name = code.toStdString();
    const int root = builder.addNode(rootNode);
    builder.addRoot(root);
    const Rig rig = addRig(builder, skeleton, root, code);
    m_summary.joints = int(rig.jointNodes.size());
    m_summary.attachmentPoints = rig.attachmentPoints;
    if (!addSkinScenes(builder, skins, character->mainMesh()->palette(), code, root, rig, step))
        return fail(cancelled);
    m_summary.skins = int(skins.size());
    const int added = addAnimations(builder, animations, rig.jointNodes, step);
    if (added < 0)
        return fail(cancelled);
    m_summary.animations = added;

    if (!builder.writeGlb(path, m_error, &m_summary.bytes))
        return false;
    // The file exists by now, so a request to cancel at this last step is ignored.
    step();
    return true;
}
