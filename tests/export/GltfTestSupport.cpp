/*
 * Prepares what the export tests share and reads written glTF files back in two ways.
 * passesValidator gives a file to an external Node script, while loadGlb parses it with tinygltf
 * into a model from which floats copies vertex data. A global test environment, registered before
 * main starts, redirects the user settings ahead of the first test.
 */
#include "GltfTestSupport.h"

#include "tools/demo-world/DemoWorld.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

namespace {

// Returning true tells tinygltf that the image was handled, so loading goes on without any pixels
// being decoded.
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
        // The path should be set before any QSettings object is created, hence in the
        // environment's SetUp and not in a single test.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }

private:
    QTemporaryDir m_dir;
};

// The variable exists so that registration happens during static initialization. googletest owns
// the environment and deletes it.
const testing::Environment *const settings =
    testing::AddGlobalTestEnvironment(new IsolatedSettings());

} // namespace

QString demoWorldDir()
{
    // Static, so the directory lasts until the program exits. A failed write is reported once, and
    // later callers still get the same path.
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
    // waitForFinished also returns false when the process could not start. A nonzero exit code
    // means the script itself failed; the number of glTF errors arrives on standard output.
    if (!node.waitForFinished(120000) || node.exitStatus() != QProcess::NormalExit ||
        node.exitCode() != 0)
        return testing::AssertionFailure()
               << "the validator did not run: " << node.readAllStandardError().toStdString();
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

std::vector<float> floats(const tinygltf::Model &model, int accessorIndex)
{
    // A missing index of -1 becomes a huge size_t, so at() throws instead of reading out of
    // bounds.
    const tinygltf::Accessor &accessor = model.accessors.at(size_t(accessorIndex));
    const tinygltf::BufferView &view = model.bufferViews.at(size_t(accessor.bufferView));
    const std::vector<unsigned char> &data = model.buffers.at(size_t(view.buffer)).data;
    const size_t components = size_t(tinygltf::GetNumComponentsInType(uint32_t(accessor.type)));
    // Ten VEC3 elements, for example, give 30 floats.
    std::vector<float> values(accessor.count * components);
    const size_t start = view.byteOffset + accessor.byteOffset;
    // The values are read as one tightly packed run. If that run would pass the end of the buffer,
    // nothing is copied and the result stays all zeros at its full length.
    if (start + values.size() * sizeof(float) <= data.size())
        std::memcpy(values.data(), data.data() + start, values.size() * sizeof(float));
    return values;
}
