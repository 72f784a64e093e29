#ifndef TARVANE_EXPORT_GLTFBUILDER_H
#define TARVANE_EXPORT_GLTFBUILDER_H

#include "core/animation/BoneTransform.h"
#include "core/math/Matrix4.h"
#include "core/math/Vectors.h"
#include "export/TinyGltf.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class Material;
class WLDMaterial;
class WLDMaterialPalette;
class WLDMesh;

// Builds one glTF model with a single binary buffer, as a .glb file holds it, from the world's
// meshes, materials and transforms, all converted by GltfFrame.
class GltfBuilder
{
public:
    GltfBuilder();

    tinygltf::Model &model() { return m_model; }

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

    // Accessors over new views of the buffer.
    int addPositions(const std::vector<vec3> &values);
    // Not vertex data when an animation samples it.
    int addVec3(const std::vector<vec3> &values, bool vertexData = true);
    int addVec2(const std::vector<vec2> &values);
    // Quaternions, scalar last.
    int addVec4(const std::vector<vec4> &values);
    // Four bytes per vertex, red first, as the renderer reads them.
    int addColors(const std::vector<uint32_t> &values);
    // One accessor per list, all in one view, of two-byte indices where they suffice.
    std::vector<int> addIndices(const std::vector<std::vector<uint32_t>> &lists);
    int addMatrices(const std::vector<matrix4> &values);
    // Key frame times, with their bounds.
    int addTimes(const std::vector<float> &values);

    // The glTF material of a world material, made once; -1 without one.
    int addMaterial(const WLDMaterial *material);

    // The float as the shortest decimal that reads back as it, so that the text stays short.
    static double number(float value);
    static std::vector<double> array(const vec3 &v);
    static std::vector<double> array(const vec4 &v);

    // Writes the file in one piece; a failure leaves the old file as it was.
    bool writeGlb(const QString &path, QString &error, qint64 *bytes = nullptr);

private:
    // A view of its own, at once: images.
    int addView(const void *data, size_t bytes, int target);
    // An accessor over count elements of data, in the one view of its target and element size.
    int addData(const void *data, size_t count, size_t elementSize, int target, int componentType,
                int type, bool normalized = false);
    // Appends the pooled data to the buffer, a view per pool, and points the accessors there.
    void writePools();
    // The image's index, written once for equal pixels, named after its first user.
    int addImage(const QImage &image, const std::string &name);
    // Encodes the images waiting for their PNG and gives them their views.
    void encodePendingImages();
    // A texture drawing the image with the one sampler.
    int addTexture(const QImage &image, const std::string &name);
    void setBounds(int accessor, const std::vector<vec3> &values);

    struct Pool
    {
        int target;
        size_t stride;
        std::vector<unsigned char> data;
    };
    std::vector<Pool> m_pools;
    std::map<std::pair<int, size_t>, size_t> m_poolIndex;
    // Accessor and the pool its data is in.
    std::vector<std::pair<int, size_t>> m_pooled;
    tinygltf::Model m_model;
    QHash<const Material *, int> m_materials;
    // Materials by what they draw: texture, frames, alpha mode.
    QHash<QString, int> m_materialKeys;
    // Images by the hash of their pixels.
    QHash<QByteArray, int> m_images;
    std::vector<std::pair<int, QImage>> m_pendingImages;
    bool m_imageFailed = false;
};

#endif
