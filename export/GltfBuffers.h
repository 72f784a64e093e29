#ifndef TARVANE_EXPORT_GLTFBUFFERS_H
#define TARVANE_EXPORT_GLTFBUFFERS_H

#include "core/math/Matrix4.h"
#include "core/math/Vectors.h"
#include "export/TinyGltf.h"

#include <QByteArray>
#include <QHash>
#include <QImage>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The one binary buffer of a model, as a .glb file holds it, and what points into it: buffer
// views, accessors and the images, encoded as PNG.
class GltfBuffers
{
public:
    explicit GltfBuffers(tinygltf::Model &model);
    GltfBuffers(const GltfBuffers &) = delete;
    GltfBuffers &operator=(const GltfBuffers &) = delete;

    // Accessors over new views of the buffer.
    int addPositions(const std::vector<vec3> &values);
    // Not vertex data when an animation samples it.
    int addVec3(const std::vector<vec3> &values, bool vertexData = true);
    int addVec2(const std::vector<vec2> &values);
    // Quaternions, scalar last.
    int addVec4(const std::vector<vec4> &values);
    // Four bytes per vertex, red first, as the renderer reads them.
    int addColors(const std::vector<uint32_t> &values);
    // Four joints per vertex, and their weights.
    int addJoints(const std::vector<uint16_t> &joints);
    int addWeights(const std::vector<vec4> &weights);
    // One accessor per list, all in one view, of two-byte indices where they suffice.
    std::vector<int> addIndices(const std::vector<std::vector<uint32_t>> &lists);
    int addMatrices(const std::vector<matrix4> &values);
    // Key frame times, with their bounds.
    int addTimes(const std::vector<float> &values);

    // The image's index, written once for equal pixels, named after its first user; -1 for a
    // null image or one the load budget refuses.
    int addImage(const QImage &image, const std::string &name);

    // Encodes the images still waiting for their PNG and appends the pooled data to the
    // buffer; false when an image could not be encoded.
    bool finish();

    // The float as the shortest decimal that reads back as it, so that the text stays short.
    static double number(float value);
    static std::vector<double> array(const vec3 &v);
    static std::vector<double> array(const vec4 &v);

private:
    // A view of its own, at once: images.
    int addView(const void *data, size_t bytes, int target);
    // An accessor over count elements of data, in the one view of its target and element size.
    int addData(const void *data, size_t count, size_t elementSize, int target, int componentType,
                int type, bool normalized = false);
    // Appends the pooled data to the buffer, a view per pool, and points the accessors there.
    void writePools();
    void encodePendingImages();
    void setBounds(int accessor, const std::vector<vec3> &values);

    struct Pool
    {
        int target;
        size_t stride;
        std::vector<unsigned char> data;
    };
    tinygltf::Model &m_model;
    std::vector<Pool> m_pools;
    std::map<std::pair<int, size_t>, size_t> m_poolIndex;
    // Accessor and the pool its data is in.
    std::vector<std::pair<int, size_t>> m_pooled;
    // Images by the hash of their pixels.
    QHash<QByteArray, int> m_images;
    std::vector<std::pair<int, QImage>> m_pendingImages;
    bool m_imageFailed = false;
};

#endif
