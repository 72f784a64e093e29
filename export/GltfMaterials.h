#ifndef TARVANE_EXPORT_GLTFMATERIALS_H
#define TARVANE_EXPORT_GLTFMATERIALS_H

#include "export/TinyGltf.h"

#include <QHash>
#include <QImage>
#include <QString>

#include <string>

class GltfBuffers;
class Material;
class MaterialDefFragment;
class WLDMaterial;
class WLDMaterialSlot;

// The world's materials as glTF materials: the first frame is the base colour texture, the
// other frames are images that the extras list, and the alpha mode follows the render mode
// and the texels. World materials that draw alike are one glTF material.
class GltfMaterials
{
public:
    GltfMaterials(tinygltf::Model &model, GltfBuffers &buffers);
    GltfMaterials(const GltfMaterials &) = delete;
    GltfMaterials &operator=(const GltfMaterials &) = delete;

    // The glTF material of a world material, made once; -1 without one.
    int addMaterial(const WLDMaterial *material);

    // The material a palette slot draws in that skin, as WLDMaterialPalette::findMaterialIndex
    // picks it.
    static const WLDMaterial *slotMaterial(WLDMaterialSlot *slot, unsigned skin);

private:
    tinygltf::Material translate(const MaterialDefFragment *def, const Material *material);
    // The extras that list every frame's image and how long a frame lasts.
    tinygltf::Value frameExtras(const Material *material, int baseTexture, const std::string &name);
    // A texture drawing the image with the one sampler.
    int addTexture(const QImage &image, const std::string &name);

    tinygltf::Model &m_model;
    GltfBuffers &m_buffers;
    QHash<const Material *, int> m_materials;
    // Materials by what they draw: texture, frames, alpha mode.
    QHash<QString, int> m_materialKeys;
};

#endif
