/*
 * Gives the export tests a demo world, a validator run, a .glb loader, accessor readers and a
 * winding check. The demo world is built on first use and shared by the whole process. Before the
 * first test, a global test environment redirects the user's settings to a temporary directory.
 * countWinding builds on floats and indices, which work on a model filled by loadGlb.
 */
#include "GltfTestSupport.h"

#include "core/math/Vectors.h"
#include "tools/demo-world/DemoWorld.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Returning true reports the image as handled, so a file loads without its pixels being decoded.
bool keepImageUndecoded(tinygltf::Image *, const int, std::string *, std::string *, int, int,
                        const unsigned char *, int, void *)
{
    return true;
}

// No test reads or writes the user's settings, which every game consults.
class IsolatedSettings : public testing::Environment
{
public:
    void SetUp() override
    {
        // Applies to settings in INI format and user scope. The directory lasts as long as this
        // environment object.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }

private:
    QTemporaryDir m_dir;
};

// The initialiser registers the environment before the tests run. GoogleTest takes ownership of
// the object, so it must not be deleted here.
const testing::Environment *const settings =
    testing::AddGlobalTestEnvironment(new IsolatedSettings());

} // namespace

QString demoWorldDir()
{
    // Removed when the process ends. If writing fails, the directory stays set, so the failure is
    // reported once and later calls return the same path.
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        DemoWorld world(dir->path());
        if (!world.write())
            ADD_FAILURE() << "demo world: " << world.error().toStdString();
    }
    return dir->path();
}

testing::AssertionResult passesValidator(const QString &path)
{
    QProcess node;
    node.start(QStringLiteral(TARVANE_NODE), {QStringLiteral(TARVANE_GLTF_VALIDATOR_SCRIPT), path});
    // Waits up to two minutes. A node that cannot be started also ends up here, as there is then
    // nothing to wait for.
    if (!node.waitForFinished(120000) || node.exitStatus() != QProcess::NormalExit ||
        node.exitCode() != 0)
        return testing::AssertionFailure()
               << "the validator did not run: " << node.readAllStandardError().toStdString();
    // The script's standard output is the number of errors and nothing else; the details go to
    // standard error. Empty output is not "0" and fails.
    const QByteArray errors = node.readAllStandardOutput().trimmed();
    if (errors == "0")
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << path.toStdString() << ": " << errors.toStdString() << " errors\n"
           << node.readAllStandardError().toStdString();
}

testing::AssertionResult loadGlb(const QString &path, tinygltf::Model &model)
{
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(keepImageUndecoded, nullptr);
    std::string error, warning;
    if (!loader.LoadBinaryFromFile(&model, &error, &warning, QFile::encodeName(path).toStdString()))
        return testing::AssertionFailure() << "cannot read " << path.toStdString() << ": " << error;
    return testing::AssertionSuccess();
}

// Expects tightly packed floats, as neither component type nor stride is consulted. A VEC3
// accessor with 24 elements gives 72 values. If the range runs past the buffer, the result keeps
// its size but holds zeros.
std::vector<float> floats(const tinygltf::Model &model, int accessorIndex)
{
    const tinygltf::Accessor &accessor = model.accessors.at(size_t(accessorIndex));
    const tinygltf::BufferView &view = model.bufferViews.at(size_t(accessor.bufferView));
    const std::vector<unsigned char> &data = model.buffers.at(size_t(view.buffer)).data;
    const size_t components = size_t(tinygltf::GetNumComponentsInType(uint32_t(accessor.type)));
    std::vector<float> values(accessor.count * components);
    const size_t start = view.byteOffset + accessor.byteOffset;
    if (start + values.size() * sizeof(float) <= data.size())
        std::memcpy(values.data(), data.data() + start, values.size() * sizeof(float));
    return values;
}

// Widens indices of any stored size to 32 bits. Unlike floats, it returns an empty list when the
// range does not fit the buffer.
std::vector<uint32_t> indices(const tinygltf::Model &model, int accessorIndex)
{
    const tinygltf::Accessor &accessor = model.accessors.at(size_t(accessorIndex));
    const tinygltf::BufferView &view = model.bufferViews.at(size_t(accessor.bufferView));
    const std::vector<unsigned char> &data = model.buffers.at(size_t(view.buffer)).data;
    const int size = tinygltf::GetComponentSizeInBytes(uint32_t(accessor.componentType));
    std::vector<uint32_t> values;
    const size_t start = view.byteOffset + accessor.byteOffset;
    if (size <= 0 || start + accessor.count * size_t(size) > data.size())
        return values;
    for (size_t i = 0; i < accessor.count; i++) {
        uint32_t value = 0;
        // Fills the low bytes of a zeroed value, which relies on a little-endian host, the byte
        // order of glTF: the two bytes 44 and 1 give 300.
        std::memcpy(&value, data.data() + start + i * size_t(size), size_t(size));
        values.push_back(value);
    }
    return values;
}

// Compares each triangle's geometric normal with the sum of its vertex normals. For (0,0,0),
// (1,0,0), (0,1,0) the cross product is (0,0,1), so normals along +z agree; swapping the last two
// corners turns it to (0,0,-1) and they disagree. Primitives must be indexed triangle lists with
// normals.
WindingCount countWinding(const tinygltf::Model &model)
{
    WindingCount count;
    for (const tinygltf::Mesh &mesh : model.meshes) {
        for (const tinygltf::Primitive &primitive : mesh.primitives) {
            const std::vector<float> p = floats(model, primitive.attributes.at("POSITION"));
            const std::vector<float> n = floats(model, primitive.attributes.at("NORMAL"));
            const std::vector<uint32_t> list = indices(model, primitive.indices);
            auto at = [](const std::vector<float> &v, uint32_t i) {
                return vec3(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]);
            };
            for (size_t t = 0; t + 2 < list.size(); t += 3) {
                const uint32_t a = list[t], b = list[t + 1], c = list[t + 2];
                // Vertex i needs floats 3i to 3i + 2: with 12 floats, index 3 ends at 11 and fits,
                // index 4 does not. Such a triangle counts as disagreeing, so a broken index
                // cannot pass unnoticed.
                if (size_t(std::max({a, b, c})) * 3 + 2 >= std::min(p.size(), n.size())) {
                    count.disagree++;
                    continue;
                }
                const vec3 face = vec3::cross(at(p, b) - at(p, a), at(p, c) - at(p, a));
                const vec3 normal = at(n, a) + at(n, b) + at(n, c);
                const float faceLength = std::sqrt(face.lengthSquared());
                const float normalLength = std::sqrt(normal.lengthSquared());
                // A collapsed triangle or normals that cancel out have no direction to compare.
                // Written as a negation, the test also catches NaN, which is never greater than
                // anything.
                if (!(faceLength > 1e-9f) || !(normalLength > 1e-6f)) {
                    count.skipped++;
                    continue;
                }
                const float cosine = vec3::dot(face, normal) / (faceLength * normalLength);
                // Below 0.1 the two directions are within about 6 degrees of a right angle, too
                // close to call either way.
                if (std::fabs(cosine) < 0.1f)
                    count.skipped++;
                else if (cosine > 0.0f)
                    count.agree++;
                else
                    count.disagree++;
            }
        }
    }
    return count;
}

// The marker keeps a file that cannot be opened apart from an empty one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(missing)";
    return file.readAll();
}
