/*
 * Translates the renderer's materials into glTF materials inside a model that the caller owns.
 * addMaterial first looks the material up by its address; on a miss it has translate build the
 * glTF form, then compares a text key of what that draws, so that different world materials can
 * end up with one index. translate picks the base texture and the alpha mode and has frameExtras
 * list the images of an animated material. Entries are only ever appended here, so indices already
 * handed out stay valid.
 */
#include "export/GltfMaterials.h"

#include "core/wld/fragments/MaterialDefFragment.h"
#include "export/GltfBuffers.h"
#include "game/material/WLDMaterial.h"
#include "game/material/WLDMaterialSlot.h"
#include "render/Material.h"

namespace {

// The renderer drops texels whose alpha is 0 and keeps all others.
const double MASK_CUTOFF = 0.5 / 255.0;

// Its first row the one the renderer samples at t = 0, so that one set of texture coordinates
// serves every material of a mesh.
QImage displayImage(const QImage &image, Material::OriginType origin)
{
    // The fixed 32-bit format is what lets hasClearTexels read the rows as QRgb.
    return Material::sampledRows(image.convertToFormat(QImage::Format_ARGB32), origin);
}

// Expects a 32-bit ARGB image, as displayImage makes it, and stops at the first texel with alpha
// 0.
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

// Null for glTF's default, opaque.
const char *alphaMode(const MaterialDefFragment *def, const Material *material, const QImage &first)
{
    if (!material->isOpaque())
        return def->isColourKeyed() ? "MASK" : "BLEND";
    // glTF ignores alpha in an opaque material, so one with clear texels must become a mask for
    // them to vanish. Only the first frame is looked at.
    if (!first.isNull() && hasClearTexels(first))
        return "MASK";
    return nullptr;
}

// What a glTF material draws, equal for world materials that draw alike.
QString drawKey(const tinygltf::Material &gltf, unsigned duration)
{
    // Texture 3 as a mask with duration 10 and frame images 5 and 6 gives "3 MASK 10 5 6". The
    // name is left out, so materials that differ only by name are merged under the first one's.
    QString key = QStringLiteral("%1 %2 %3")
                      .arg(gltf.pbrMetallicRoughness.baseColorTexture.index)
                      .arg(QString::fromStdString(gltf.alphaMode))
                      .arg(duration);
    if (gltf.extras.IsObject()) {
        for (const tinygltf::Value &frame :
             gltf.extras.Get("frameImages").Get<tinygltf::Value::Array>())
            key += QLatin1Char(' ') + QString::number(frame.GetNumberAsInt());
    }
    return key;
}

} // namespace

GltfMaterials::GltfMaterials(tinygltf::Model &model, GltfBuffers &buffers)
    : m_model(model), m_buffers(buffers)
{}

// Tries the wanted skin's material, then the slot's base material, then the first valid one of any
// skin. Null means that the slot has no valid material at all.
const WLDMaterial *GltfMaterials::slotMaterial(WLDMaterialSlot *slot, unsigned skin)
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

int GltfMaterials::addTexture(const QImage &image, const std::string &name)
{
    const int source = m_buffers.addImage(image, name);
    if (source < 0)
        return -1;
    // Textures are told apart by their image alone, which is enough because they all use sampler
    // 0.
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

int GltfMaterials::addMaterial(const WLDMaterial *source)
{
    const Material *material = source ? source->material() : nullptr;
    if (!material)
        return -1;
    // The cache goes by address, so the materials must live as long as this object is used.
    auto found = m_materials.constFind(material);
    if (found != m_materials.constEnd())
        return found.value();

    // Translation has to come before the key, as the key holds the texture and image indices that
    // translation assigns.
    const tinygltf::Material gltf = translate(source->def(), material);
    const QString key = drawKey(gltf, material->duration());
    auto same = m_materialKeys.constFind(key);
    int index = 0;
    if (same != m_materialKeys.constEnd()) {
        index = same.value();
    } else {
        m_model.materials.push_back(gltf);
        index = int(m_model.materials.size()) - 1;
        m_materialKeys.insert(key, index);
    }
    // The address is remembered for a merged material as well, so the next lookup skips the
    // translation.
    m_materials.insert(material, index);
    return index;
}

tinygltf::Material GltfMaterials::translate(const MaterialDefFragment *def,
                                            const Material *material)
{
    QString name = def->name();
    // "BRICK_MDF" becomes "BRICK".
    if (name.endsWith(QLatin1String("_MDF")))
        name.chop(4);
    tinygltf::Material gltf;
    gltf.name = name.toStdString();
    // glTF's default is fully metallic, which would darken these plain colour textures, so both
    // factors are set to a matt surface.
    gltf.pbrMetallicRoughness.metallicFactor = 0.0;
    gltf.pbrMetallicRoughness.roughnessFactor = 1.0;

    const QVector<QImage> &images = material->images();
    QImage first;
    if (!images.isEmpty()) {
        first = displayImage(images.first(), material->origin());
        gltf.pbrMetallicRoughness.baseColorTexture.index = addTexture(first, gltf.name);
    }
    if (const char *mode = alphaMode(def, material, first))
        gltf.alphaMode = mode;
    if (gltf.alphaMode == "MASK")
        gltf.alphaCutoff = MASK_CUTOFF;
    if (images.size() > 1)
        gltf.extras =
            frameExtras(material, gltf.pbrMetallicRoughness.baseColorTexture.index, gltf.name);
    return gltf;
}

tinygltf::Value GltfMaterials::frameExtras(const Material *material, int baseTexture,
                                           const std::string &name)
{
    // The other frames are images that no texture draws: a general tool keeps images and
    // their order when it saves the file again, but may drop and renumber unused textures.
    const QVector<QImage> &images = material->images();
    tinygltf::Value::Array frames;
    // The list holds image indices, not texture indices, so the base texture is resolved to its
    // source; -1 marks a first frame without a texture.
    frames.push_back(
        tinygltf::Value(baseTexture >= 0 ? m_model.textures[size_t(baseTexture)].source : -1));
    // Frame names count from 1, so the image at i = 1 is called "frame 2".
    for (int i = 1; i < images.size(); i++)
        frames.push_back(
            tinygltf::Value(m_buffers.addImage(displayImage(images[i], material->origin()),
                                               name + " frame " + std::to_string(i + 1))));
    // With a duration of 25 each frame lasts 50 / 25 = 2 seconds; a duration of 0 leaves
    // frameSeconds out.
    tinygltf::Value::Object extras;
    extras["frameImages"] = tinygltf::Value(frames);
    // One frame lasts 50 / duration seconds, as the renderer plays it.
    if (material->duration() != 0)
        extras["frameSeconds"] = tinygltf::Value(50.0 / material->duration());
    return tinygltf::Value(extras);
}
