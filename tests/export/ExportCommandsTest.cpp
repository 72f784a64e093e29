/*
 * Runs the asset tool's export commands inside the test process and checks exit codes, written
 * files and messages. Each call to run builds a new AssetTool over two memory buffers, so a result
 * holds the output of that call alone. Wrong usage is expected to give exit code 2 with a pointer
 * to --help, and a failure while loading gives 1.
 */
#include "GltfTestSupport.h"

#include "programs/tarvane-assets/AssetTool.h"
#include "tools/demo-world/DemoWorld.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The arguments start at the command, without a program name. Both buffers have to be open before
// the tool runs, since a closed QBuffer takes no data.
ToolRun run(const QStringList &arguments)
{
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ToolRun result;
    result.exitCode = AssetTool(&out, &err).run(arguments);
    result.out = QString::fromUtf8(out.data());
    result.err = QString::fromUtf8(err.data());
    return result;
}

TEST(ExportCommandsTest, CommandsWriteFilesAndSummaries)
{
    QTemporaryDir out;
    const QString world = demoWorldDir();
    const QString zone = out.filePath("valley.glb");
    ToolRun r = run({"export-zone", world, DemoWorld::VALLEY, "-o", zone});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(zone + ": ")) << r.out.toStdString();
    EXPECT_TRUE(QFileInfo(zone).size() > 0);
    // Writes over the file of the first export. The sky option has to show up in the summary as
    // layers.
    r = run({"export-zone", world, DemoWorld::VALLEY, "-o", zone, "--sky", "--instancing"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(" lights, 2 sky layers, ")) << r.out.toStdString();

    const QString chr = QDir(world).filePath("global_chr.s3d");
    const QString model = out.filePath("model.glb");
    // Picking one skin by index fixes the number in the summary, whatever the model has in total.
    r = run({"export-character", chr, "HUM", "-o", model, "--skin", "0"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("1 skins")) << r.out.toStdString();

    // The target is a directory given by position, not through '-o'; the table of failures in the
    // next test has the opposite case.
    r = run({"export-textures", chr, out.filePath("textures")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(QDir(out.filePath("textures")).entryList({"*.png"}).isEmpty());
}

TEST(ExportCommandsTest, UsageAndFailures)
{
    QTemporaryDir out;
    const QString world = demoWorldDir();
    struct Case
    {
        QStringList arguments;
        int exitCode;
        // Compared as a whole, so the program prefix and the final newline count too.
        QString err;
    };
    const QString chr = QDir(world).filePath("global_chr.s3d");
    // The first seven rows are usage errors and the last two are failures of the work itself.
    // Usage is expected to be judged before anything is loaded, so it does not matter whether the
    // zone named in those rows exists.
    const Case cases[] = {
        {{"export-zone", world, "qeynos"},
         2,
         "tarvane-assets: 'export-zone' needs '-o FILE.glb' (see 'tarvane-assets --help')\n"},
        {{"export-zone", world, "-o", "x.glb"},
         2,
         "tarvane-assets: 'export-zone' takes an asset directory and a zone name (see "
         "'tarvane-assets --help')\n"},
        {{"export-character", chr, "HUM", "-o", "x.glb", "--skin"},
         2,
         "tarvane-assets: option '--skin' needs a skin number (see 'tarvane-assets --help')\n"},
        {{"export-zone", world, "qeynos", "-o", "x.glb", "--skin", "1"},
         2,
         "tarvane-assets: option '--skin' belongs to the command 'export-character' (see "
         "'tarvane-assets --help')\n"},
        {{"export-textures", chr, out.path(), "-o", "x"},
         2,
         "tarvane-assets: 'export-textures' writes into a directory, not '-o' (see "
         "'tarvane-assets --help')\n"},
        {{"export-zone", world, "qeynos", "-o", out.filePath("x.gltf")},
         2,
         "tarvane-assets: '" + out.filePath("x.gltf") +
             "': the export writes binary glTF; name the file .glb (see 'tarvane-assets "
             "--help')\n"},
        {{"export-character", chr, "HUM", "-o", "x.glb", "--sky"},
         2,
         "tarvane-assets: option '--sky' belongs to the command 'export-zone' (see "
         "'tarvane-assets --help')\n"},
        {{"export-zone", world, "nowhere", "-o", out.filePath("x.glb")},
         1,
         "tarvane-assets: cannot load the zone 'nowhere' from '" + world + "'\n"},
        {{"export-character", out.filePath("none.s3d"), "HUM", "-o", out.filePath("x.glb")},
         1,
         "tarvane-assets: no such file '" + out.filePath("none.s3d") + "'\n"},
    };
    for (const Case &c : cases) {
        const ToolRun r = run(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(r.err, c.err) << c.arguments.join(' ').toStdString();
    }
    // Neither a refused command nor a failed load may leave a file at the target path.
    EXPECT_FALSE(QFileInfo::exists(out.filePath("x.glb")));
    EXPECT_FALSE(QFileInfo::exists(out.filePath("x.gltf")));
}

TEST(ExportCommandsTest, HelpDocumentsTheFrameConversion)
{
    const ToolRun r = run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("export-zone DIR SHORT -o FILE.glb"));
    // The axis rule users see: a point (1, 2, 3) is written as (1, 3, -2).
    EXPECT_TRUE(r.out.contains("is written as (x, z, -y)"));
}

} // namespace
