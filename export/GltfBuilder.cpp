/*
 * Turns meshes with their material palettes into glTF primitives and writes the finished model as
 * a .glb file. appendPrimitives() imports a mesh into a temporary buffer, picks the groups to
 * draw, stores one set of vertex attributes for all of them and adds an index list for each.
 * Callers collect primitives in a mesh, hand it to addMesh() and place the returned index in nodes
 * and scenes. writeGlb() comes last, since it completes the binary buffer before writing.
 * Everything is linked by index into the one model that the buffers and materials also fill.
 */
#include "export/GltfBuilder.h"

#include "export/ExportFile.h"
#include "export/GltfFrame.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/model/WLDMesh.h"
#include "render/MaterialGroup.h"
#include "render/MeshBuffer.h"
#include "render/MeshData.h"

#include <cmath>
#include <ostream>
#include <streambuf>

namespace {

// The stream the glTF library writes to, on a file that notices every short write: the
// library itself never checks its stream.
class ExportStreamBuf : public std::streambuf
{
public:
    explicit ExportStreamBuf(ExportFile &file) : m_file(file) {}

protected:
    // The stream buffer has no storage of its own, so each write reaches the file directly and
    // nothing is left to flush. Returning 0 after a failure makes the ostream set its bad bit,
    // which writeGlb() checks.
    std::streamsize xsputn(const char *data, std::streamsize size) override
    {
        return m_file.write(data, size) ? size : 0;
    }
    int_type overflow(int_type c) override
    {
        // An end-of-file argument carries no byte to write; any value other than eof reports
        // success.
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }

private:
    ExportFile &m_file;
};

// glTF requires normals of length 1: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A zero,
// tiny or non-finite normal has no usable direction and is replaced by one along the y axis,
// glTF's up.
vec3 unitNormal(const vec3 &n)
{
    const float length = std::sqrt(n.lengthSquared());
    if (!(length > 1e-6f) || !std::isfinite(length))
        return vec3(0.0f, 1.0f, 0.0f);
    return n * (1.0f / length);
}

} // namespace

// m_model is declared first in the class and so constructed first, which matters because m_buffers
// is given a reference to it and changes it in its constructor.
GltfBuilder::GltfBuilder() : m_buffers(m_model), m_materials(m_model, m_buffers)
{
    m_model.asset.version = "2.0";
    m_model.asset.generator = "tarvane-assets";
    m_model.scenes.resize(1);
    m_model.defaultScene = 0;
}

int GltfBuilder::addNode(const tinygltf::Node &node)
{
    m_model.nodes.push_back(node);
    return int(m_model.nodes.size()) - 1;
}

void GltfBuilder::addChild(int parent, int child)
{
    m_model.nodes[size_t(parent)].children.push_back(child);
}

void GltfBuilder::addRoot(int node, int scene)
{
    m_model.scenes[size_t(scene)].nodes.push_back(node);
}

int GltfBuilder::addScene(const std::string &name)
{
    tinygltf::Scene scene;
    scene.name = name;
    m_model.scenes.push_back(scene);
    return int(m_model.scenes.size()) - 1;
}

// The returned groups point into data->matGroups, so data must outlive them.
std::vector<GltfBuilder::Group> GltfBuilder::drawnGroups(const MeshData *data,
                                                         WLDMaterialPalette *palette, unsigned skin)
{
    const QVector<WLDMaterialSlot *> &paletteSlots = palette->materialSlots();
    std::vector<Group> groups;
    for (unsigned g = 0; g < data->groupCount; g++) {
        const MaterialGroup &group = data->matGroups[g];
        // Fewer than three indices make no triangle, and a material number beyond the palette has
        // no slot to look up.
        if (group.count < 3 || group.material >= unsigned(paletteSlots.size()))
            continue;
        const int index = m_materials.addMaterial(
            GltfMaterials::slotMaterial(paletteSlots[int(group.material)], skin));
        if (index < 0)
            continue;
        groups.push_back({&group, index});
    }
    return groups;
}

GltfBuilder::Attributes GltfBuilder::addAttributes(const MeshBuffer &buffer, const MeshData *data,
                                                   const std::vector<BoneTransform> *pose)
{
    const uint32_t first = data->vertexSegment.offset;
    const uint32_t count = data->vertexSegment.count;
    std::vector<vec3> positions(count), normals(count);
    std::vector<vec2> texCoords(count);
    std::vector<uint16_t> joints;
    if (pose)
        joints.resize(size_t(count) * 4, 0);
    for (uint32_t i = 0; i < count; i++) {
        const Vertex &v = buffer.vertices[int(first + i)];
        vec3 position = v.position;
        vec3 normal = v.normal;
        if (pose) {
            // A bone number outside the pose falls back to bone 0. With an empty pose even that is
            // missing, so the vertex keeps its stored position but still names joint 0.
            const size_t bone = v.bone >= 0 && size_t(v.bone) < pose->size() ? size_t(v.bone) : 0;
            if (bone < pose->size()) {
                const BoneTransform &t = (*pose)[bone];
                position = t.map(position);
                // A normal is a direction, so it takes the bone's rotation but not its
                // translation.
                normal = t.rotation.rotatedVec(normal);
            }
            // Only the first of the vertex's four joints is set. The other three stay 0 and have
            // weight 0, so they have no effect.
            joints[size_t(i) * 4] = uint16_t(bone);
        }
        // The conversion comes after the pose, because the pose is given in the world's axes and
        // not in glTF's.
        positions[i] = GltfFrame::position(position);
        normals[i] = unitNormal(GltfFrame::position(normal));
    }
    for (uint32_t i = 0; i < count; i++) {
        const vec3 &uv = buffer.vertices[int(first + i)].texCoords;
        texCoords[i] = vec2(uv.x, uv.y);
    }

    Attributes attributes;
    attributes.position = m_buffers.addPositions(positions);
    attributes.normal = m_buffers.addVec3(normals);
    attributes.texCoord = m_buffers.addVec2(texCoords);
    if (pose) {
        attributes.joints = m_buffers.addJoints(joints);
        // Every vertex follows its one bone.
        attributes.weights =
            m_buffers.addWeights(std::vector<vec4>(count, vec4(1.0f, 0.0f, 0.0f, 0.0f)));
    }
    return attributes;
}

std::vector<std::vector<uint32_t>> GltfBuilder::triangleLists(const MeshBuffer &buffer,
                                                              const MeshData *data,
                                                              const std::vector<Group> &groups)
{
    const uint32_t first = data->vertexSegment.offset;
    const uint32_t indexBase = data->indexSegment.offset;
    std::vector<std::vector<uint32_t>> lists;
    for (const Group &entry : groups) {
        std::vector<uint32_t> indices;
        indices.reserve(entry.group->count);
        // The world's front faces wind clockwise, glTF's counter-clockwise.
        for (unsigned k = 0; k + 2 < entry.group->count; k += 3) {
            // Swapping the second and third corner reverses the winding. With first at 100, the
            // corners 100, 101, 102 become 0, 2, 1. The loop condition drops an incomplete
            // triangle: 7 indices give two triangles and the last index is ignored.
            const int at = int(indexBase + entry.group->offset + k);
            indices.push_back(buffer.indices[at] - first);
            indices.push_back(buffer.indices[at + 2] - first);
            indices.push_back(buffer.indices[at + 1] - first);
        }
        lists.push_back(std::move(indices));
    }
    return lists;
}

bool GltfBuilder::appendPrimitives(tinygltf::Mesh &mesh, WLDMesh *source,
                                   WLDMaterialPalette *palette, unsigned skin,
                                   const std::vector<BoneTransform> *pose)
{
    if (!source || !palette)
        return false;
    palette->createArray();
    // The mesh goes into a buffer of its own; the one it may already be in stays its data.
    MeshBuffer buffer;
    MeshData *previous = source->data();
    MeshData *data = source->importFrom(&buffer, 0);
    // Restored ahead of the returns below, so the mesh is not left tied to a buffer that ends with
    // this call.
    source->setData(previous);

    const std::vector<Group> groups = drawnGroups(data, palette, skin);
    if (groups.empty() || data->vertexSegment.count == 0)
        return false;
    // Added only once there is something to draw, so a rejected mesh leaves no unused accessors
    // behind.
    const Attributes attributes = addAttributes(buffer, data, pose);
    const std::vector<int> indexAccessors =
        m_buffers.addIndices(triangleLists(buffer, data, groups));
    // The index accessors run parallel to groups. A mesh with three drawn groups gets three
    // primitives that share one position accessor and differ in indices and material.
    for (size_t g = 0; g < groups.size(); g++) {
        tinygltf::Primitive primitive;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        primitive.material = groups[g].material;
        primitive.indices = indexAccessors[g];
        primitive.attributes["POSITION"] = attributes.position;
        primitive.attributes["NORMAL"] = attributes.normal;
        primitive.attributes["TEXCOORD_0"] = attributes.texCoord;
        if (pose) {
            primitive.attributes["JOINTS_0"] = attributes.joints;
            primitive.attributes["WEIGHTS_0"] = attributes.weights;
        }
        mesh.primitives.push_back(primitive);
    }
    return true;
}

// glTF does not allow a mesh without primitives, so callers must check for -1 before giving a node
// this index.
int GltfBuilder::addMesh(tinygltf::Mesh mesh)
{
    if (mesh.primitives.empty())
        return -1;
    m_model.meshes.push_back(std::move(mesh));
    return int(m_model.meshes.size()) - 1;
}

bool GltfBuilder::writeGlb(const QString &path, QString &error, qint64 *bytes)
{
    // Done before the file is opened, so an image that fails to encode creates no temporary file.
    if (!m_buffers.finish()) {
        error = QStringLiteral("cannot write '%1': an image could not be encoded as PNG").arg(path);
        return false;
    }
    ExportFile file(path);
    if (!file.open()) {
        error = file.error();
        return false;
    }
    ExportStreamBuf buffer(file);
    std::ostream stream(&buffer);
    tinygltf::TinyGLTF writer;
    // The arguments ask for compact JSON in the binary container. The stream is checked as well,
    // since a short write shows only there. If the file has already recorded its own error, fail()
    // keeps that more exact reason.
    if (!writer.WriteGltfSceneToStream(&m_model, stream, false, true) || !stream.good())
        file.fail(QStringLiteral("the glTF writer failed"));
    // Read before commit(), which closes the file. The caller receives the size only on success.
    const qint64 size = file.device()->pos();
    if (!file.commit()) {
        error = file.error();
        return false;
    }
    if (bytes)
        *bytes = size;
    return true;
}
