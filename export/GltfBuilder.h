#ifndef TARVANE_EXPORT_GLTFBUILDER_H
#define TARVANE_EXPORT_GLTFBUILDER_H

#include "core/animation/BoneTransform.h"
#include "export/GltfBuffers.h"
#include "export/GltfMaterials.h"
#include "export/TinyGltf.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class WLDMaterialPalette;
class WLDMesh;
struct MaterialGroup;
class MeshData;
class MeshBuffer;

// Builds one glTF model with a single binary buffer, as a .glb file holds it, from the world's
// meshes, materials and transforms, all converted by GltfFrame: the nodes, scenes and meshes
// here, the buffer's data in buffers(), the materials in materials().
class GltfBuilder
{
public:
    GltfBuilder();

    tinygltf::Model &model() { return m_model; }
    GltfBuffers &buffers() { return m_buffers; }
    GltfMaterials &materials() { return m_materials; }

    int addNode(const tinygltf::Node &node);
    void addChild(int parent, int child);
    // A root node of a scene, the first scene by default.
    void addRoot(int node, int scene = 0);
    // Another scene; the builder starts with one, the default.
    int addScene(const std::string &name);

    // Appends a primitive per material group of the mesh that has a material, drawn with the
    // palette's material of that skin (0 for meshes without skins). False when none has.
    // Vertices of a skinned mesh are stored relative to their bone: pose, every bone's rest
    // transform in model space, places them and makes the primitives skinned.
    bool appendPrimitives(tinygltf::Mesh &mesh, WLDMesh *source, WLDMaterialPalette *palette,
                          unsigned skin, const std::vector<BoneTransform> *pose = nullptr);
    // The mesh's index, or -1 for a mesh without primitives.
    int addMesh(tinygltf::Mesh mesh);

    // Writes the file in one piece; a failure leaves the old file as it was.
    bool writeGlb(const QString &path, QString &error, qint64 *bytes = nullptr);

private:
    struct Group
    {
        const MaterialGroup *group;
        int material;
    };
    // The vertex attributes shared by every primitive of a mesh.
    struct Attributes
    {
        int position = -1;
        int normal = -1;
        int texCoord = -1;
        int joints = -1;
        int weights = -1;
    };

    // The groups of the mesh data that are drawn, with their glTF materials.
    std::vector<Group> drawnGroups(const MeshData *data, WLDMaterialPalette *palette,
                                   unsigned skin);
    Attributes addAttributes(const MeshBuffer &buffer, const MeshData *data,
                             const std::vector<BoneTransform> *pose);
    // Each group's triangles, wound as glTF's front faces, counted from the mesh's first vertex.
    static std::vector<std::vector<uint32_t>>
    triangleLists(const MeshBuffer &buffer, const MeshData *data, const std::vector<Group> &groups);

    tinygltf::Model m_model;
    GltfBuffers m_buffers;
    GltfMaterials m_materials;
};

#endif
