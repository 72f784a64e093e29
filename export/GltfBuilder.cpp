#include "export/GltfBuilder.h"

#include "core/stream/LoadBudget.h"
#include "core/wld/fragments/MaterialDefFragment.h"
#include "core/wld/fragments/SpriteDefFragment.h"
#include "core/wld/fragments/SpriteFragment.h"
#include "export/ExportFile.h"
#include "export/GltfFrame.h"
#include "game/material/WLDMaterial.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/material/WLDMaterialSlot.h"
#include "game/model/WLDMesh.h"
#include "render/Material.h"
#include "render/MeshBuffer.h"
#include "render/MeshData.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <thread>

namespace {

// The renderer drops texels whose alpha is 0 and keeps all others.
const double MASK_CUTOFF = 0.5 / 255.0;
// QImage's PNG quality q means zlib level (100 - q) * 9 / 91: 60 is level 3, within a fifth
// of the best level's size at a third of its time.
const int PNG_QUALITY = 60;

// Images are encoded as PNG this many at a time, on up to this many threads: compressing
// them is most of an export's work.
const size_t ENCODE_BATCH = 64;
const unsigned ENCODE_THREADS = 8;

// The stream the glTF library writes to, on a file that notices every short write: the
// library itself never checks its stream.
class ExportStreamBuf : public std::streambuf
{
public:
    explicit ExportStreamBuf(ExportFile &file) : m_file(file) {}

protected:
    std::streamsize xsputn(const char *data, std::streamsize size) override
    {
        return m_file.write(data, size) ? size : 0;
    }
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }

private:
    ExportFile &m_file;
};

vec3 unitNormal(const vec3 &n)
{
    const float length = std::sqrt(n.lengthSquared());
    if (!(length > 1e-6f) || !std::isfinite(length))
        return vec3(0.0f, 1.0f, 0.0f);
    return n * (1.0f / length);
}

// The material a palette slot draws in that skin, as WLDMaterialPalette::findMaterialIndex
// picks it.
const WLDMaterial *slotMaterial(WLDMaterialSlot *slot, unsigned skin)
{
    if (const WLDMaterial *wanted = slot->material(skin)) {
        if (wanted->isValid())
            return wanted;
    }
    if (slot->baseMaterial().isValid())
        return &slot->baseMaterial();
    for (const WLDMaterial &material : slot->skinMaterials()) {
        if (material.isValid())
            return &material;
    }
    return nullptr;
}

// Its first row the one the renderer samples at t = 0, so that one set of texture coordinates
// serves every material of a mesh.
QImage displayImage(const QImage &image, Material::OriginType origin)
{
    return Material::sampledRows(image.convertToFormat(QImage::Format_ARGB32), origin);
}

bool hasClearTexels(const QImage &image)
{
    for (int y = 0; y < image.height(); y++) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x++) {
            if (qAlpha(row[x]) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

GltfBuilder::GltfBuilder()
{
    m_model.asset.version = "2.0";
    m_model.asset.generator = "tarvane-assets";
    m_model.buffers.resize(1);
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

int GltfBuilder::addView(const void *data, size_t bytes, int target)
{
    std::vector<unsigned char> &buffer = m_model.buffers[0].data;
    // Every view starts on a four-byte boundary, which all component types need.
    buffer.resize((buffer.size() + 3) & ~size_t(3));
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buffer.size();
    view.byteLength = bytes;
    view.target = target;
    const auto *begin = static_cast<const unsigned char *>(data);
    buffer.insert(buffer.end(), begin, begin + bytes);
    m_model.bufferViews.push_back(view);
    return int(m_model.bufferViews.size()) - 1;
}

int GltfBuilder::addData(const void *data, size_t count, size_t elementSize, int target,
                         int componentType, int type, bool normalized)
{
    // Data of one target and element size goes into one view, written out at the end: a view
    // per accessor would make the file's text a fifth of a zone.
    // Inverse bind matrices, the only data of their size, need a view of their own.
    const size_t stride = target == TINYGLTF_TARGET_ARRAY_BUFFER ? elementSize : 0;
    const std::pair<int, size_t> key(target, elementSize);
    auto found = m_poolIndex.find(key);
    if (found == m_poolIndex.end()) {
        found = m_poolIndex.emplace(key, m_pools.size()).first;
        m_pools.push_back(Pool{target, stride, {}});
    }
    Pool &pool = m_pools[found->second];
    pool.data.resize((pool.data.size() + 3) & ~size_t(3));
    const size_t offset = pool.data.size();
    const auto *begin = static_cast<const unsigned char *>(data);
    pool.data.insert(pool.data.end(), begin, begin + count * elementSize);

    tinygltf::Accessor accessor;
    accessor.bufferView = -1;
    accessor.byteOffset = offset;
    accessor.componentType = componentType;
    accessor.type = type;
    accessor.count = count;
    accessor.normalized = normalized;
    m_model.accessors.push_back(accessor);
    const int index = int(m_model.accessors.size()) - 1;
    m_pooled.emplace_back(index, found->second);
    return index;
}

void GltfBuilder::writePools()
{
    encodePendingImages();
    std::vector<int> views;
    for (Pool &pool : m_pools) {
        const int view = addView(pool.data.data(), pool.data.size(), pool.target);
        if (pool.stride)
            m_model.bufferViews[size_t(view)].byteStride = pool.stride;
        views.push_back(view);
        std::vector<unsigned char>().swap(pool.data);
    }
    for (const std::pair<int, size_t> &entry : m_pooled)
        m_model.accessors[size_t(entry.first)].bufferView = views[entry.second];
    m_pools.clear();
    m_poolIndex.clear();
    m_pooled.clear();
}

int GltfBuilder::addPositions(const std::vector<vec3> &values)
{
    const int index = addVec3(values);
    setBounds(index, values);
    return index;
}

void GltfBuilder::setBounds(int accessor, const std::vector<vec3> &values)
{
    vec3 low(FLT_MAX, FLT_MAX, FLT_MAX), high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const vec3 &v : values) {
        low = vec3(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
        high = vec3(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
    }
    m_model.accessors[size_t(accessor)].minValues = array(low);
    m_model.accessors[size_t(accessor)].maxValues = array(high);
}

int GltfBuilder::addVec3(const std::vector<vec3> &values, bool vertexData)
{
    return addData(values.data(), values.size(), sizeof(vec3),
                   vertexData ? TINYGLTF_TARGET_ARRAY_BUFFER : 0, TINYGLTF_COMPONENT_TYPE_FLOAT,
                   TINYGLTF_TYPE_VEC3);
}

int GltfBuilder::addVec2(const std::vector<vec2> &values)
{
    return addData(values.data(), values.size(), sizeof(vec2), TINYGLTF_TARGET_ARRAY_BUFFER,
                   TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2);
}

int GltfBuilder::addVec4(const std::vector<vec4> &values)
{
    return addData(values.data(), values.size(), sizeof(vec4), 0, TINYGLTF_COMPONENT_TYPE_FLOAT,
                   TINYGLTF_TYPE_VEC4);
}

int GltfBuilder::addColors(const std::vector<uint32_t> &values)
{
    return addData(values.data(), values.size(), sizeof(uint32_t), TINYGLTF_TARGET_ARRAY_BUFFER,
                   TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4, true);
}

std::vector<int> GltfBuilder::addIndices(const std::vector<std::vector<uint32_t>> &lists)
{
    uint32_t highest = 0;
    for (const std::vector<uint32_t> &list : lists) {
        for (uint32_t index : list)
            highest = std::max(highest, index);
    }
    // Two bytes an index where they suffice.
    std::vector<int> accessors;
    for (const std::vector<uint32_t> &list : lists) {
        if (highest <= 0xFFFFu) {
            const std::vector<uint16_t> narrow(list.begin(), list.end());
            accessors.push_back(addData(narrow.data(), narrow.size(), sizeof(uint16_t),
                                        TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER,
                                        TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                        TINYGLTF_TYPE_SCALAR));
        } else {
            accessors.push_back(addData(
                list.data(), list.size(), sizeof(uint32_t), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER,
                TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR));
        }
    }
    return accessors;
}

int GltfBuilder::addMatrices(const std::vector<matrix4> &values)
{
    return addData(values.data(), values.size(), sizeof(matrix4), 0, TINYGLTF_COMPONENT_TYPE_FLOAT,
                   TINYGLTF_TYPE_MAT4);
}

int GltfBuilder::addTimes(const std::vector<float> &values)
{
    const int index = addData(values.data(), values.size(), sizeof(float), 0,
                              TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR);
    if (!values.empty()) {
        m_model.accessors[size_t(index)].minValues = {number(values.front())};
        m_model.accessors[size_t(index)].maxValues = {number(values.back())};
    }
    return index;
}

double GltfBuilder::number(float value)
{
    if (!std::isfinite(value))
        return 0.0;
    // The fewest digits that read back as the same float.
    char text[32];
    for (int digits = 6; digits < 9; digits++) {
        std::snprintf(text, sizeof(text), "%.*g", digits, double(value));
        if (std::strtof(text, nullptr) == value)
            return std::strtod(text, nullptr);
    }
    std::snprintf(text, sizeof(text), "%.9g", double(value));
    return std::strtod(text, nullptr);
}

std::vector<double> GltfBuilder::array(const vec3 &v)
{
    return {number(v.x), number(v.y), number(v.z)};
}

std::vector<double> GltfBuilder::array(const vec4 &v)
{
    return {number(v.x), number(v.y), number(v.z), number(v.w)};
}

int GltfBuilder::addImage(const QImage &image, const std::string &name)
{
    if (image.isNull())
        return -1;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const int size[2] = {image.width(), image.height()};
    hash.addData(QByteArray::fromRawData(reinterpret_cast<const char *>(size), sizeof(size)));
    for (int y = 0; y < image.height(); y++)
        hash.addData(QByteArray::fromRawData(reinterpret_cast<const char *>(image.constScanLine(y)),
                                             image.width() * 4));
    const QByteArray key = hash.result();
    auto found = m_images.constFind(key);
    if (found != m_images.constEnd())
        return found.value();
    // Converted and encoded in memory, on top of what the load holds.
    const quint64 bytes = quint64(image.width()) * quint64(image.height()) * 4;
    if (!LoadBudget::instance().claim(
            LoadBudget::ExportBuffers, bytes, bytes, QStringLiteral("export"),
            QStringLiteral("a texture of %1 x %2").arg(image.width()).arg(image.height())))
        return -1;

    tinygltf::Image gltfImage;
    gltfImage.name = name;
    gltfImage.mimeType = "image/png";
    gltfImage.width = image.width();
    gltfImage.height = image.height();
    m_model.images.push_back(gltfImage);
    const int index = int(m_model.images.size()) - 1;
    m_images.insert(key, index);
    m_pendingImages.emplace_back(index, image);
    if (m_pendingImages.size() >= ENCODE_BATCH)
        encodePendingImages();
    return index;
}

void GltfBuilder::encodePendingImages()
{
    std::vector<QByteArray> encoded(m_pendingImages.size());
    std::atomic<size_t> next{0};
    auto work = [&]() {
        for (size_t i = next++; i < m_pendingImages.size(); i = next++) {
            QBuffer device(&encoded[i]);
            if (!device.open(QIODevice::WriteOnly) ||
                !m_pendingImages[i].second.save(&device, "PNG", PNG_QUALITY))
                encoded[i].clear();
        }
    };
    const unsigned threads =
        std::max(1u, std::min(ENCODE_THREADS, std::thread::hardware_concurrency()));
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads && t < m_pendingImages.size(); t++)
        helpers.emplace_back(work);
    work();
    for (std::thread &helper : helpers)
        helper.join();
    for (size_t i = 0; i < m_pendingImages.size(); i++) {
        if (encoded[i].isEmpty()) {
            m_imageFailed = true;
            continue;
        }
        m_model.images[size_t(m_pendingImages[i].first)].bufferView =
            addView(encoded[i].constData(), size_t(encoded[i].size()), 0);
    }
    m_pendingImages.clear();
}

int GltfBuilder::addTexture(const QImage &image, const std::string &name)
{
    const int source = addImage(image, name);
    if (source < 0)
        return -1;
    for (size_t t = 0; t < m_model.textures.size(); t++) {
        if (m_model.textures[t].source == source)
            return int(t);
    }
    if (m_model.samplers.empty()) {
        tinygltf::Sampler sampler;
        sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
        sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
        m_model.samplers.push_back(sampler);
    }
    tinygltf::Texture texture;
    texture.sampler = 0;
    texture.source = source;
    m_model.textures.push_back(texture);
    return int(m_model.textures.size()) - 1;
}

int GltfBuilder::addMaterial(const WLDMaterial *source)
{
    const Material *material = source ? source->material() : nullptr;
    if (!material)
        return -1;
    auto found = m_materials.constFind(material);
    if (found != m_materials.constEnd())
        return found.value();

    const MaterialDefFragment *def = source->def();
    QString name = def->name();
    if (name.endsWith(QLatin1String("_MDF")))
        name.chop(4);
    tinygltf::Material gltf;
    gltf.name = name.toStdString();
    gltf.pbrMetallicRoughness.metallicFactor = 0.0;
    gltf.pbrMetallicRoughness.roughnessFactor = 1.0;

    const QVector<QImage> &images = material->images();
    QImage first;
    if (!images.isEmpty()) {
        first = displayImage(images.first(), material->origin());
        gltf.pbrMetallicRoughness.baseColorTexture.index = addTexture(first, gltf.name);
    }
    if (!material->isOpaque()) {
        gltf.alphaMode = def->isColourKeyed() ? "MASK" : "BLEND";
    } else if (!first.isNull() && hasClearTexels(first)) {
        gltf.alphaMode = "MASK";
    }
    if (gltf.alphaMode == "MASK")
        gltf.alphaCutoff = MASK_CUTOFF;

    // The other frames are images that no texture draws: a general tool keeps images and
    // their order when it saves the file again, but may drop and renumber unused textures.
    if (images.size() > 1) {
        tinygltf::Value::Array frames;
        const int base = gltf.pbrMetallicRoughness.baseColorTexture.index;
        frames.push_back(tinygltf::Value(base >= 0 ? m_model.textures[size_t(base)].source : -1));
        for (int i = 1; i < images.size(); i++)
            frames.push_back(
                tinygltf::Value(addImage(displayImage(images[i], material->origin()),
                                         gltf.name + " frame " + std::to_string(i + 1))));
        tinygltf::Value::Object extras;
        extras["frameImages"] = tinygltf::Value(frames);
        // One frame lasts 50 / duration seconds, as the renderer plays it.
        if (material->duration() != 0)
            extras["frameSeconds"] = tinygltf::Value(50.0 / material->duration());
        gltf.extras = tinygltf::Value(extras);
    }
    // World materials of other names that draw alike are one glTF material.
    QString key = QStringLiteral("%1 %2 %3")
                      .arg(gltf.pbrMetallicRoughness.baseColorTexture.index)
                      .arg(QString::fromStdString(gltf.alphaMode))
                      .arg(material->duration());
    if (gltf.extras.IsObject()) {
        for (const tinygltf::Value &frame :
             gltf.extras.Get("frameImages").Get<tinygltf::Value::Array>())
            key += QLatin1Char(' ') + QString::number(frame.GetNumberAsInt());
    }
    auto same = m_materialKeys.constFind(key);
    if (same != m_materialKeys.constEnd()) {
        m_materials.insert(material, same.value());
        return same.value();
    }
    m_model.materials.push_back(gltf);
    const int index = int(m_model.materials.size()) - 1;
    m_materials.insert(material, index);
    m_materialKeys.insert(key, index);
    return index;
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
    source->setData(previous);

    const uint32_t first = data->vertexSegment.offset;
    const uint32_t count = data->vertexSegment.count;
    const QVector<WLDMaterialSlot *> &paletteSlots = palette->materialSlots();

    struct Group
    {
        const MaterialGroup *group;
        int material;
    };
    std::vector<Group> groups;
    for (unsigned g = 0; g < data->groupCount; g++) {
        const MaterialGroup &group = data->matGroups[g];
        if (group.count < 3 || group.material >= unsigned(paletteSlots.size()))
            continue;
        const WLDMaterial *material = slotMaterial(paletteSlots[int(group.material)], skin);
        const int index = addMaterial(material);
        if (index < 0)
            continue;
        groups.push_back({&group, index});
    }
    if (groups.empty() || count == 0)
        return false;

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
            const size_t bone = v.bone >= 0 && size_t(v.bone) < pose->size() ? size_t(v.bone) : 0;
            if (bone < pose->size()) {
                const BoneTransform &t = (*pose)[bone];
                position = t.map(position);
                normal = t.rotation.rotatedVec(normal);
            }
            joints[size_t(i) * 4] = uint16_t(bone);
        }
        positions[i] = GltfFrame::position(position);
        normals[i] = unitNormal(GltfFrame::position(normal));
    }
    for (uint32_t i = 0; i < count; i++) {
        const vec3 &uv = buffer.vertices[int(first + i)].texCoords;
        texCoords[i] = vec2(uv.x, uv.y);
    }

    const int positionAccessor = addPositions(positions);
    const int normalAccessor = addVec3(normals);
    const int texCoordAccessor = addVec2(texCoords);
    int jointAccessor = -1, weightAccessor = -1;
    if (pose) {
        jointAccessor =
            addData(joints.data(), count, 4 * sizeof(uint16_t), TINYGLTF_TARGET_ARRAY_BUFFER,
                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4);
        // Every vertex follows its one bone.
        std::vector<vec4> weights(count, vec4(1.0f, 0.0f, 0.0f, 0.0f));
        weightAccessor = addData(weights.data(), count, sizeof(vec4), TINYGLTF_TARGET_ARRAY_BUFFER,
                                 TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4);
    }

    const uint32_t indexBase = data->indexSegment.offset;
    std::vector<std::vector<uint32_t>> lists;
    for (const Group &entry : groups) {
        std::vector<uint32_t> indices;
        indices.reserve(entry.group->count);
        // The world's front faces wind clockwise, glTF's counter-clockwise.
        for (unsigned k = 0; k + 2 < entry.group->count; k += 3) {
            const int at = int(indexBase + entry.group->offset + k);
            indices.push_back(buffer.indices[at] - first);
            indices.push_back(buffer.indices[at + 2] - first);
            indices.push_back(buffer.indices[at + 1] - first);
        }
        lists.push_back(std::move(indices));
    }
    const std::vector<int> indexAccessors = addIndices(lists);
    for (size_t g = 0; g < groups.size(); g++) {
        const Group &entry = groups[g];
        tinygltf::Primitive primitive;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        primitive.material = entry.material;
        primitive.indices = indexAccessors[g];
        primitive.attributes["POSITION"] = positionAccessor;
        primitive.attributes["NORMAL"] = normalAccessor;
        primitive.attributes["TEXCOORD_0"] = texCoordAccessor;
        if (pose) {
            primitive.attributes["JOINTS_0"] = jointAccessor;
            primitive.attributes["WEIGHTS_0"] = weightAccessor;
        }
        mesh.primitives.push_back(primitive);
    }
    return true;
}

int GltfBuilder::addMesh(tinygltf::Mesh mesh)
{
    if (mesh.primitives.empty())
        return -1;
    m_model.meshes.push_back(std::move(mesh));
    return int(m_model.meshes.size()) - 1;
}

bool GltfBuilder::writeGlb(const QString &path, QString &error, qint64 *bytes)
{
    writePools();
    if (m_imageFailed) {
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
    if (!writer.WriteGltfSceneToStream(&m_model, stream, false, true) || !stream.good())
        file.fail(QStringLiteral("the glTF writer failed"));
    const qint64 size = file.device()->pos();
    if (!file.commit()) {
        error = file.error();
        return false;
    }
    if (bytes)
        *bytes = size;
    return true;
}
