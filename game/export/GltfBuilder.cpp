/*
 * Collects meshes, materials, textures and animation data into one glTF model and writes it as a
 * binary file. All raw data goes through addView() into a single buffer; accessors describe its
 * layout, and the other parts refer to each other by the indices the add methods return.
 * appendPrimitives() fills a mesh that the caller owns, adding the materials it needs on the way;
 * the caller then passes the mesh to addMesh() and places it with nodes. writeGlb() comes last,
 * when the model is complete.
 */
#include "game/export/GltfBuilder.h"

#include "core/stream/LoadBudget.h"
#include "core/wld/fragments/MaterialDefFragment.h"
#include "core/wld/fragments/SpriteDefFragment.h"
#include "core/wld/fragments/SpriteFragment.h"
#include "game/export/GltfFrame.h"
#include "game/material/WLDMaterial.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/material/WLDMaterialSlot.h"
#include "game/model/WLDMesh.h"
#include "render/Material.h"
#include "render/MeshBuffer.h"
#include "render/MeshData.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryFile>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include <sys/stat.h>

namespace {

const quint32 CUSTOM_RENDER_MODE = 0x80000000u;
const quint32 COLOUR_KEY_MODE = 19;
// The renderer drops texels whose alpha is 0 and keeps all others.
const double MASK_CUTOFF = 0.5 / 255.0;
// Fast compression: exports are read once by another program, which keeps its own copy.
const int PNG_QUALITY = 90;

vec3 unitNormal(const vec3 &n)
{
    const float length = std::sqrt(n.lengthSquared());
    // Written as a negated comparison so that NaN also takes the fallback. A zero normal becomes
    // (0, 1, 0), while (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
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
    // addMaterial() turns this null into -1, and the group that wanted the material is left out of
    // the mesh.
    return nullptr;
}

// Upright, with red, green, blue and alpha where QImage expects them.
QImage displayImage(const QImage &image, Material::OriginType origin)
{
    // rgbSwapped() exchanges red and blue only; alpha stays as it is.
    if (origin == Material::FromDDS)
        return image.convertToFormat(QImage::Format_ARGB32).rgbSwapped();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Rows are read as 32-bit QRgb values, so the image must be in a format such as the ARGB32 that
// displayImage() returns.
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
    // The one buffer and the one scene must exist from the start: addView() and addRoot() use
    // element 0 of each without a check.
    m_model.buffers.resize(1);
    m_model.scenes.resize(1);
    m_model.defaultScene = 0;
}

int GltfBuilder::addNode(const tinygltf::Node &node)
{
    m_model.nodes.push_back(node);
    return int(m_model.nodes.size()) - 1;
}

// Both numbers must come from addNode(); the parent has to be added before its children are
// attached.
void GltfBuilder::addChild(int parent, int child)
{
    m_model.nodes[size_t(parent)].children.push_back(child);
}

// A node that is neither a root nor below one belongs to the file but not to the scene.
void GltfBuilder::addRoot(int node)
{
    m_model.scenes[0].nodes.push_back(node);
}

int GltfBuilder::addView(const void *data, size_t bytes, int target)
{
    std::vector<unsigned char> &buffer = m_model.buffers[0].data;
    // Every view starts on a four-byte boundary, which all component types need.
    buffer.resize((buffer.size() + 3) & ~size_t(3));
    tinygltf::BufferView view;
    view.buffer = 0;
    // Taken after the padding and before the data is appended. With 10 bytes in the buffer, (10 +
    // 3) & ~3 pads to 12, so the view starts at 12; the two filler bytes belong to no view.
    view.byteOffset = buffer.size();
    view.byteLength = bytes;
    // 0 stands for no target, as used for images, matrices and animation data, which are not bound
    // as vertex or index buffers.
    view.target = target;
    const auto *begin = static_cast<const unsigned char *>(data);
    buffer.insert(buffer.end(), begin, begin + bytes);
    m_model.bufferViews.push_back(view);
    return int(m_model.bufferViews.size()) - 1;
}

int GltfBuilder::addAccessor(int view, int componentType, int type, size_t count, bool normalized)
{
    tinygltf::Accessor accessor;
    accessor.bufferView = view;
    accessor.byteOffset = 0;
    accessor.componentType = componentType;
    accessor.type = type;
    // Counts whole elements, not components or bytes: ten vec3 values take 120 bytes and count as
    // 10.
    accessor.count = count;
    accessor.normalized = normalized;
    m_model.accessors.push_back(accessor);
    return int(m_model.accessors.size()) - 1;
}

int GltfBuilder::addPositions(const std::vector<vec3> &values)
{
    const int index = addVec3(values);
    // glTF requires the bounds of positions. The starting values are inverted so that the first
    // vertex replaces both; an empty list would leave them inverted, and appendPrimitives()
    // returns before that can happen.
    std::vector<double> low(3, DBL_MAX), high(3, -DBL_MAX);
    for (const vec3 &v : values) {
        const float c[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; i++) {
            low[size_t(i)] = std::min(low[size_t(i)], double(c[i]));
            high[size_t(i)] = std::max(high[size_t(i)], double(c[i]));
        }
    }
    m_model.accessors[size_t(index)].minValues = low;
    m_model.accessors[size_t(index)].maxValues = high;
    return index;
}

int GltfBuilder::addVec3(const std::vector<vec3> &values, bool vertexData)
{
    // The values are copied byte for byte and the view sets no stride, so vec3 must be exactly
    // three packed floats. The same holds for the other vector types below.
    const int view = addView(values.data(), values.size() * sizeof(vec3),
                             vertexData ? TINYGLTF_TARGET_ARRAY_BUFFER : 0);
    return addAccessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, values.size());
}

int GltfBuilder::addVec2(const std::vector<vec2> &values)
{
    const int view =
        addView(values.data(), values.size() * sizeof(vec2), TINYGLTF_TARGET_ARRAY_BUFFER);
    return addAccessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, values.size());
}

int GltfBuilder::addVec4(const std::vector<vec4> &values)
{
    // Has no vertex target, which is why appendPrimitives() builds the view for its weights
    // itself.
    const int view = addView(values.data(), values.size() * sizeof(vec4), 0);
    return addAccessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, values.size());
}

int GltfBuilder::addColors(const std::vector<uint32_t> &values)
{
    const int view =
        addView(values.data(), values.size() * sizeof(uint32_t), TINYGLTF_TARGET_ARRAY_BUFFER);
    // Normalized, so a byte of 255 is read as 1.0 and 128 as about 0.502. The four bytes are taken
    // in memory order as red, green, blue and alpha.
    return addAccessor(view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4,
                       values.size(), true);
}

int GltfBuilder::addIndices(const std::vector<uint32_t> &values)
{
    const int view = addView(values.data(), values.size() * sizeof(uint32_t),
                             TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    return addAccessor(view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                       values.size());
}

int GltfBuilder::addMatrices(const std::vector<matrix4> &values)
{
    // glTF reads the 16 floats column by column, so matrix4 has to store them in that order.
    const int view = addView(values.data(), values.size() * sizeof(matrix4), 0);
    return addAccessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, values.size());
}

int GltfBuilder::addTimes(const std::vector<float> &values)
{
    const int view = addView(values.data(), values.size() * sizeof(float), 0);
    const int index =
        addAccessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR, values.size());
    // First and last serve as minimum and maximum, so the times must be ascending, as glTF demands
    // of animation input: 0, 0.1, 0.2 gives 0 and 0.2.
    if (!values.empty()) {
        m_model.accessors[size_t(index)].minValues = {double(values.front())};
        m_model.accessors[size_t(index)].maxValues = {double(values.back())};
    }
    return index;
}

std::vector<double> GltfBuilder::array(const vec3 &v)
{
    return {double(v.x), double(v.y), double(v.z)};
}

std::vector<double> GltfBuilder::array(const vec4 &v)
{
    return {double(v.x), double(v.y), double(v.z), double(v.w)};
}

int GltfBuilder::addTexture(const QImage &image)
{
    // Converted and encoded in memory, on top of what the load holds.
    const quint64 bytes = quint64(image.width()) * quint64(image.height()) * 4;
    // The sides are widened to 64 bits before multiplying, since 32768 x 32768 x 4 no longer fits
    // in 32 bits. A refused claim gives -1, which a material treats as having no texture.
    if (!LoadBudget::instance().claim(
            LoadBudget::ExportBuffers, bytes, bytes, QStringLiteral("export"),
            QStringLiteral("a texture of %1 x %2").arg(image.width()).arg(image.height())))
        return -1;
    QByteArray png;
    QBuffer device(&png);
    device.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&device, "PNG", PNG_QUALITY))
        return -1;
    tinygltf::Image gltfImage;
    gltfImage.mimeType = "image/png";
    // The PNG file itself is stored in the shared buffer, so the export needs no image files
    // beside it.
    gltfImage.bufferView = addView(png.constData(), size_t(png.size()), 0);
    gltfImage.width = image.width();
    gltfImage.height = image.height();
    m_model.images.push_back(gltfImage);
    // One sampler, made with the first texture, serves them all; hence the fixed index 0 below.
    if (m_model.samplers.empty()) {
        tinygltf::Sampler sampler;
        sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
        sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
        m_model.samplers.push_back(sampler);
    }
    tinygltf::Texture texture;
    texture.sampler = 0;
    texture.source = int(m_model.images.size()) - 1;
    m_model.textures.push_back(texture);
    return int(m_model.textures.size()) - 1;
}

int GltfBuilder::addMaterial(const WLDMaterial *source)
{
    const Material *material = source ? source->material() : nullptr;
    if (!material)
        return -1;
    // Looked up by the render material, so sources that share one also share the first one's name
    // and alpha mode. The key is an address: materials must stay alive while the builder is in
    // use, or a new one at the same address would be taken for the old.
    auto found = m_materials.constFind(material);
    if (found != m_materials.constEnd())
        return found.value();

    const MaterialDefFragment *def = source->def();
    QString name = def->name();
    // "ABC_MDF" is exported as "ABC".
    if (name.endsWith(QLatin1String("_MDF")))
        name.chop(4);
    tinygltf::Material gltf;
    gltf.name = name.toStdString();
    // Without these a viewer would assume glTF's default metallic factor of 1 and show the
    // surfaces as metal.
    gltf.pbrMetallicRoughness.metallicFactor = 0.0;
    gltf.pbrMetallicRoughness.roughnessFactor = 1.0;

    const QVector<QImage> &images = material->images();
    QImage first;
    if (!images.isEmpty()) {
        first = displayImage(images.first(), material->origin());
        gltf.pbrMetallicRoughness.baseColorTexture.index = addTexture(first);
    }
    // The top bit marks a custom mode and the other bits number it: 0x80000013 has the bit set and
    // leaves 19, the colour key mode.
    const quint32 mode = def->renderMode;
    const bool colourKey =
        (mode & CUSTOM_RENDER_MODE) && (mode & ~CUSTOM_RENDER_MODE) == COLOUR_KEY_MODE;
    // A material that is not opaque is masked for the colour key and blended otherwise. An opaque
    // one is masked only if its first image has fully clear texels; else it keeps glTF's opaque
    // default.
    if (!material->isOpaque()) {
        gltf.alphaMode = colourKey ? "MASK" : "BLEND";
    } else if (!first.isNull() && hasClearTexels(first)) {
        gltf.alphaMode = "MASK";
    }
    // glTF's own default cutoff of 0.5 would also drop faint texels. Here alpha 1 of 255, about
    // 0.0039, lies above the cutoff of about 0.00196 and stays, while alpha 0 goes.
    if (gltf.alphaMode == "MASK")
        gltf.alphaCutoff = MASK_CUTOFF;

    // Core glTF has no animated textures, so the frames go into the extras for programs that look
    // for them. Frame 0 reuses the base texture; a frame that fails is listed as -1, so the others
    // keep their places. A duration of 100 gives 0.5 seconds a frame.
    if (images.size() > 1) {
        tinygltf::Value::Array frames;
        frames.push_back(tinygltf::Value(gltf.pbrMetallicRoughness.baseColorTexture.index));
        for (int i = 1; i < images.size(); i++)
            frames.push_back(
                tinygltf::Value(addTexture(displayImage(images[i], material->origin()))));
        tinygltf::Value::Object extras;
        extras["frameTextures"] = tinygltf::Value(frames);
        // One frame lasts 50 / duration seconds, as the renderer plays it.
        if (material->duration() != 0)
            extras["frameSeconds"] = tinygltf::Value(50.0 / material->duration());
        gltf.extras = tinygltf::Value(extras);
    }
    m_model.materials.push_back(gltf);
    const int index = int(m_model.materials.size()) - 1;
    m_materials.insert(material, index);
    return index;
}

// Adds one primitive per drawable material group, all sharing the same vertex data. With a pose,
// vertices are moved to where their bones put them and get joints and weights; without one they
// stay as stored. False means that nothing was added to the mesh.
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

    // Where this mesh starts in the buffer's vertices; subtracted from the indices later, as the
    // exported arrays start at 0.
    const uint32_t first = data->vertexSegment.offset;
    const uint32_t count = data->vertexSegment.count;
    const QVector<WLDMaterialSlot *> &paletteSlots = palette->materialSlots();

    struct Group
    {
        const MaterialGroup *group;
        int material;
        bool bottomRowFirst;
    };
    std::vector<Group> groups;
    // The groups share their vertices, but their images may differ in which row comes first. Each
    // order in use gets a texture coordinate array of its own, and each primitive picks the one
    // that fits.
    bool needsTop = false, needsBottom = false;
    for (unsigned g = 0; g < data->groupCount; g++) {
        const MaterialGroup &group = data->matGroups[g];
        // Fewer than three indices make no triangle, and a material number beyond the palette has
        // no slot.
        if (group.count < 3 || group.material >= unsigned(paletteSlots.size()))
            continue;
        const WLDMaterial *material = slotMaterial(paletteSlots[int(group.material)], skin);
        const int index = addMaterial(material);
        if (index < 0)
            continue;
        // A non-negative index proves that the material and its render material exist, so both can
        // be dereferenced.
        const bool bottom = material->material()->origin() == Material::FromBitmap;
        (bottom ? needsBottom : needsTop) = true;
        groups.push_back({&group, index, bottom});
    }
    if (groups.empty() || count == 0)
        return false;

    std::vector<vec3> positions(count), normals(count);
    std::vector<vec2> top, bottom;
    std::vector<uint16_t> joints;
    // Four joints per vertex, as glTF requires; only the first is used and the other three stay 0
    // with weight 0.
    if (pose)
        joints.resize(size_t(count) * 4, 0);
    for (uint32_t i = 0; i < count; i++) {
        const Vertex &v = buffer.vertices[int(first + i)];
        vec3 position = v.position;
        vec3 normal = v.normal;
        if (pose) {
            // A bone number outside the pose falls back to bone 0: with 20 bones, 25 and -1 both
            // become 0. For an empty pose even 0 is out of range, and the next check leaves the
            // vertex unmoved.
            const size_t bone = v.bone >= 0 && size_t(v.bone) < pose->size() ? size_t(v.bone) : 0;
            if (bone < pose->size()) {
                const BoneTransform &t = (*pose)[bone];
                position = t.map(position);
                // Directions are only rotated; the bone's translation must not shift them.
                normal = t.rotation.rotatedVec(normal);
            }
            // The joint number is the bone's index in the pose, so the skin used with this mesh
            // must list its joints in the same order.
            joints[size_t(i) * 4] = uint16_t(bone);
        }
        positions[i] = GltfFrame::position(position);
        // Normalized last, so that the result has the unit length glTF asks for whatever the steps
        // before did to it.
        normals[i] = unitNormal(GltfFrame::position(normal));
    }
    if (needsTop) {
        top.resize(count);
        for (uint32_t i = 0; i < count; i++) {
            const vec3 &uv = buffer.vertices[int(first + i)].texCoords;
            top[i] = vec2(uv.x, GltfFrame::texCoordV(uv.y, false));
        }
    }
    if (needsBottom) {
        bottom.resize(count);
        for (uint32_t i = 0; i < count; i++) {
            const vec3 &uv = buffer.vertices[int(first + i)].texCoords;
            bottom[i] = vec2(uv.x, GltfFrame::texCoordV(uv.y, true));
        }
    }

    const int positionAccessor = addPositions(positions);
    const int normalAccessor = addVec3(normals);
    const int topAccessor = needsTop ? addVec2(top) : -1;
    const int bottomAccessor = needsBottom ? addVec2(bottom) : -1;
    int jointAccessor = -1, weightAccessor = -1;
    if (pose) {
        const int view =
            addView(joints.data(), joints.size() * sizeof(uint16_t), TINYGLTF_TARGET_ARRAY_BUFFER);
        jointAccessor =
            addAccessor(view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4, count);
        // Every vertex follows its one bone.
        std::vector<vec4> weights(count, vec4(1.0f, 0.0f, 0.0f, 0.0f));
        const int weightView =
            addView(weights.data(), weights.size() * sizeof(vec4), TINYGLTF_TARGET_ARRAY_BUFFER);
        weightAccessor =
            addAccessor(weightView, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, count);
    }

    const uint32_t indexBase = data->indexSegment.offset;
    // The group's offset counts from the start of the mesh's index segment. If the mesh's vertices
    // start at 100, a stored index of 102 is exported as 2.
    for (const Group &entry : groups) {
        std::vector<uint32_t> indices;
        indices.reserve(entry.group->count);
        for (unsigned k = 0; k < entry.group->count; k++)
            indices.push_back(buffer.indices[int(indexBase + entry.group->offset + k)] - first);
        tinygltf::Primitive primitive;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        primitive.material = entry.material;
        primitive.indices = addIndices(indices);
        primitive.attributes["POSITION"] = positionAccessor;
        primitive.attributes["NORMAL"] = normalAccessor;
        primitive.attributes["TEXCOORD_0"] = entry.bottomRowFirst ? bottomAccessor : topAccessor;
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
    // glTF doesn't allow a mesh without primitives, so callers get -1 and must not refer to it
    // from a node.
    if (mesh.primitives.empty())
        return -1;
    m_model.meshes.push_back(std::move(mesh));
    return int(m_model.meshes.size()) - 1;
}

bool GltfBuilder::writeGlb(const QString &path, QString &error, qint64 *bytes)
{
    const QFileInfo target(path);
    // Written beside the target and then moved over it, so that a failed export leaves no
    // half-written file.
    QTemporaryFile temporary(target.absolutePath() + QLatin1String("/.") + target.fileName() +
                             QLatin1String(".XXXXXX"));
    if (!temporary.open()) {
        error = QStringLiteral("cannot write '%1': %2").arg(path, temporary.errorString());
        return false;
    }
    // Closing keeps the file and its name; the writer opens it again by that name.
    temporary.close();
    tinygltf::TinyGLTF writer;
    // The flags embed images and buffers, turn pretty printing off and select the binary form.
    if (!writer.WriteGltfSceneToFile(&m_model,
                                     QFile::encodeName(temporary.fileName()).toStdString(), true,
                                     true, false, true)) {
        error = QStringLiteral("cannot write '%1'").arg(path);
        return false;
    }
    // Measured now, because the temporary name no longer exists after the rename.
    const qint64 size = QFileInfo(temporary.fileName()).size();
    // QFile::rename() doesn't overwrite, so an earlier export has to be removed first.
    QFile::remove(path);
    if (!QFile::rename(temporary.fileName(), path)) {
        error = QStringLiteral("cannot write '%1'").arg(path);
        return false;
    }
    // Up to here each early return lets the temporary file delete itself; once renamed, there is
    // nothing left for it to remove.
    temporary.setAutoRemove(false);
    // A temporary file is private to its owner; the export gets the usual permissions.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 the export gets 0644.
    umask(mask);
    chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
    if (bytes)
        *bytes = size;
    return true;
}
