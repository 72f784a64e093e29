/*
 * Gathers the geometry, key frames and images of one glTF model into its single binary buffer.
 * Geometry and key frames pass through addData(), which appends their bytes to a pool and records
 * an accessor that has no view yet. Images are queued by addImage(), compressed in batches on
 * several threads and appended to the buffer directly. finish() encodes the last batch, copies the
 * pools in after it and gives the accessors their views, so it has to run after the last add and
 * before the model is written.
 */
#include "export/GltfBuffers.h"

#include "core/stream/LoadBudget.h"

#include <QBuffer>
#include <QCryptographicHash>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// QImage's PNG quality q means zlib level (100 - q) * 9 / 91: 60 is level 3, within a fifth
// of the best level's size at a third of its time.
const int PNG_QUALITY = 60;

// Images are encoded as PNG this many at a time, on up to this many threads: compressing
// them is most of an export's work.
const size_t ENCODE_BATCH = 64;
const unsigned ENCODE_THREADS = 8;

} // namespace

GltfBuffers::GltfBuffers(tinygltf::Model &model) : m_model(model)
{
    m_model.buffers.resize(1);
}

int GltfBuffers::addView(const void *data, size_t bytes, int target)
{
    std::vector<unsigned char> &buffer = m_model.buffers[0].data;
    // Every view starts on a four-byte boundary, which all component types need.
    buffer.resize((buffer.size() + 3) & ~size_t(3));
    tinygltf::BufferView view;
    view.buffer = 0;
    // Read after the padding and before the insert: a buffer of 10 bytes has just grown to 12, and
    // the view starts at 12.
    view.byteOffset = buffer.size();
    view.byteLength = bytes;
    view.target = target;
    const auto *begin = static_cast<const unsigned char *>(data);
    buffer.insert(buffer.end(), begin, begin + bytes);
    m_model.bufferViews.push_back(view);
    return int(m_model.bufferViews.size()) - 1;
}

int GltfBuffers::addData(const void *data, size_t count, size_t elementSize, int target,
                         int componentType, int type, bool normalized)
{
    // Data of one target and element size goes into one view, written out at the end: a view
    // per accessor would make the file's text a fifth of a zone.
    // Inverse bind matrices, the only data of their size, need a view of their own.
    const size_t stride = target == TINYGLTF_TARGET_ARRAY_BUFFER ? elementSize : 0;
    // Positions and normals, both vec3 vertex data, meet in one pool. Joint weights and
    // quaternions are both vec4, but their different targets keep them apart.
    const std::pair<int, size_t> key(target, elementSize);
    auto found = m_poolIndex.find(key);
    if (found == m_poolIndex.end()) {
        found = m_poolIndex.emplace(key, m_pools.size()).first;
        m_pools.push_back(Pool{target, stride, {}});
    }
    Pool &pool = m_pools[found->second];
    // The padding matters for two-byte indices: a list of three takes 6 bytes, so the next list
    // starts at 8.
    pool.data.resize((pool.data.size() + 3) & ~size_t(3));
    const size_t offset = pool.data.size();
    const auto *begin = static_cast<const unsigned char *>(data);
    pool.data.insert(pool.data.end(), begin, begin + count * elementSize);

    tinygltf::Accessor accessor;
    // No view exists until writePools() sets it from the pair kept in m_pooled. The offset counts
    // from the start of the pool, which becomes the start of the view, so it holds wherever the
    // pool lands in the buffer.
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

void GltfBuffers::writePools()
{
    std::vector<int> views;
    for (Pool &pool : m_pools) {
        const int view = addView(pool.data.data(), pool.data.size(), pool.target);
        // glTF allows a byte stride for vertex attributes only, and needs one when several
        // accessors share their view. Other pools carry 0 and are read as tightly packed.
        if (pool.stride)
            m_model.bufferViews[size_t(view)].byteStride = pool.stride;
        views.push_back(view);
        // Swapping with an empty vector gives the memory back at once, which clear() would not, so
        // the pools are not all held twice while the buffer grows.
        std::vector<unsigned char>().swap(pool.data);
    }
    // views follows the order of m_pools, so the pool number stored with an accessor also picks
    // its view.
    for (const std::pair<int, size_t> &entry : m_pooled)
        m_model.accessors[size_t(entry.first)].bufferView = views[entry.second];
    m_pools.clear();
    m_poolIndex.clear();
    m_pooled.clear();
}

bool GltfBuffers::finish()
{
    encodePendingImages();
    writePools();
    // The flag also remembers failures in batches that addImage() encoded earlier.
    return !m_imageFailed;
}

int GltfBuffers::addPositions(const std::vector<vec3> &values)
{
    const int index = addVec3(values);
    setBounds(index, values);
    return index;
}

// The box starts inside out, so the first vertex sets both corners. glTF requires these bounds on
// positions. An empty list would leave the starting values in place; appendPrimitives() turns away
// meshes without vertices before they get here.
void GltfBuffers::setBounds(int accessor, const std::vector<vec3> &values)
{
    vec3 low(FLT_MAX, FLT_MAX, FLT_MAX), high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const vec3 &v : values) {
        low = vec3(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
        high = vec3(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
    }
    m_model.accessors[size_t(accessor)].minValues = array(low);
    m_model.accessors[size_t(accessor)].maxValues = array(high);
}

// Animation samples get target 0, which puts them in a pool without a stride, apart from the
// vertex attributes.
int GltfBuffers::addVec3(const std::vector<vec3> &values, bool vertexData)
{
    return addData(values.data(), values.size(), sizeof(vec3),
                   vertexData ? TINYGLTF_TARGET_ARRAY_BUFFER : 0, TINYGLTF_COMPONENT_TYPE_FLOAT,
                   TINYGLTF_TYPE_VEC3);
}

int GltfBuffers::addVec2(const std::vector<vec2> &values)
{
    return addData(values.data(), values.size(), sizeof(vec2), TINYGLTF_TARGET_ARRAY_BUFFER,
                   TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2);
}

int GltfBuffers::addVec4(const std::vector<vec4> &values)
{
    return addData(values.data(), values.size(), sizeof(vec4), 0, TINYGLTF_COMPONENT_TYPE_FLOAT,
                   TINYGLTF_TYPE_VEC4);
}

// The normalized flag makes a reader map each byte to the range 0 to 1, so 255 reads as 1.0.
int GltfBuffers::addColors(const std::vector<uint32_t> &values)
{
    return addData(values.data(), values.size(), sizeof(uint32_t), TINYGLTF_TARGET_ARRAY_BUFFER,
                   TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4, true);
}

// The width is chosen once for all lists, which keeps them in one pool and so in one view. With a
// highest index of 70000 in one list, another that only reaches 300 is stored with four bytes too.
std::vector<int> GltfBuffers::addIndices(const std::vector<std::vector<uint32_t>> &lists)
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
            // A temporary copy is enough, because addData() copies the bytes into the pool before
            // it goes out of scope.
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

// The list is flat, four values to a vertex: 12 values make an accessor of 3 elements.
int GltfBuffers::addJoints(const std::vector<uint16_t> &joints)
{
    return addData(joints.data(), joints.size() / 4, 4 * sizeof(uint16_t),
                   TINYGLTF_TARGET_ARRAY_BUFFER, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                   TINYGLTF_TYPE_VEC4);
}

int GltfBuffers::addWeights(const std::vector<vec4> &weights)
{
    return addData(weights.data(), weights.size(), sizeof(vec4), TINYGLTF_TARGET_ARRAY_BUFFER,
                   TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4);
}

int GltfBuffers::addMatrices(const std::vector<matrix4> &values)
{
    return addData(values.data(), values.size(), sizeof(matrix4), 0, TINYGLTF_COMPONENT_TYPE_FLOAT,
                   TINYGLTF_TYPE_MAT4);
}

// The first and last values serve as the bounds, so the times must come in ascending order. An
// empty list gets no bounds.
int GltfBuffers::addTimes(const std::vector<float> &values)
{
    const int index = addData(values.data(), values.size(), sizeof(float), 0,
                              TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR);
    if (!values.empty()) {
        m_model.accessors[size_t(index)].minValues = {number(values.front())};
        m_model.accessors[size_t(index)].maxValues = {number(values.back())};
    }
    return index;
}

// Infinities and NaN become 0 because JSON has no way to write them.
double GltfBuffers::number(float value)
{
    if (!std::isfinite(value))
        return 0.0;
    // The fewest digits that read back as the same float.
    char text[32];
    // For 0.1f, six digits give "0.1", which reads back as the same float. The result is then the
    // double 0.1 and not 0.10000000149011612, the float's exact widening, which would print with
    // all those digits.
    for (int digits = 6; digits < 9; digits++) {
        std::snprintf(text, sizeof(text), "%.*g", digits, double(value));
        if (std::strtof(text, nullptr) == value)
            return std::strtod(text, nullptr);
    }
    // Nine significant digits identify every float, so this last try needs no check.
    std::snprintf(text, sizeof(text), "%.9g", double(value));
    return std::strtod(text, nullptr);
}

std::vector<double> GltfBuffers::array(const vec3 &v)
{
    return {number(v.x), number(v.y), number(v.z)};
}

std::vector<double> GltfBuffers::array(const vec4 &v)
{
    return {number(v.x), number(v.y), number(v.z), number(v.w)};
}

int GltfBuffers::addImage(const QImage &image, const std::string &name)
{
    if (image.isNull())
        return -1;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The size is part of the key, since images of 2 x 8 and 4 x 4 pixels could hold the same
    // bytes.
    const int size[2] = {image.width(), image.height()};
    hash.addData(QByteArray::fromRawData(reinterpret_cast<const char *>(size), sizeof(size)));
    // Hashed row by row, so that padding at the end of a scan line stays out of the key. The row
    // length of width * 4 requires images with 32 bits per pixel.
    for (int y = 0; y < image.height(); y++)
        hash.addData(QByteArray::fromRawData(reinterpret_cast<const char *>(image.constScanLine(y)),
                                             image.width() * 4));
    const QByteArray key = hash.result();
    auto found = m_images.constFind(key);
    if (found != m_images.constEnd())
        return found.value();
    // Converted and encoded in memory, on top of what the load holds.
    const quint64 bytes = quint64(image.width()) * quint64(image.height()) * 4;
    // Claimed only for new images, as a repeated one has already returned. A refused image is not
    // entered in m_images, so a later call with it asks the budget again.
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
    // The index is final now, while the view follows once the PNG exists. QImage shares its pixels
    // between copies, so queueing one normally duplicates none.
    m_pendingImages.emplace_back(index, image);
    if (m_pendingImages.size() >= ENCODE_BATCH)
        encodePendingImages();
    return index;
}

void GltfBuffers::encodePendingImages()
{
    // One slot per image, sized before the threads start: each thread writes only to the slots it
    // has drawn, and the vector never moves under them.
    std::vector<QByteArray> encoded(m_pendingImages.size());
    std::atomic<size_t> next{0};
    auto work = [&]() {
        // The atomic increment hands out each number once, so a thread that gets small images
        // simply takes more of them.
        for (size_t i = next++; i < m_pendingImages.size(); i = next++) {
            QBuffer device(&encoded[i]);
            if (!device.open(QIODevice::WriteOnly) ||
                !m_pendingImages[i].second.save(&device, "PNG", PNG_QUALITY))
                encoded[i].clear();
        }
    };
    // hardware_concurrency() may return 0 when the count is unknown; the lower bound of 1 covers
    // that.
    const unsigned threads =
        std::max(1u, std::min(ENCODE_THREADS, std::thread::hardware_concurrency()));
    std::vector<std::thread> helpers;
    // Counting starts at 1 because the calling thread works too: three images on eight cores start
    // two helpers.
    for (unsigned t = 1; t < threads && t < m_pendingImages.size(); t++)
        helpers.emplace_back(work);
    work();
    for (std::thread &helper : helpers)
        helper.join();
    // Only after the joins is the model touched, by this thread alone and in queue order, so the
    // buffer's layout does not depend on which thread finished first.
    for (size_t i = 0; i < m_pendingImages.size(); i++) {
        if (encoded[i].isEmpty()) {
            // The image stays in the model without a view, keeping later indices valid, and the
            // flag makes finish() report the failure.
            m_imageFailed = true;
            continue;
        }
        m_model.images[size_t(m_pendingImages[i].first)].bufferView =
            addView(encoded[i].constData(), size_t(encoded[i].size()), 0);
    }
    m_pendingImages.clear();
}
