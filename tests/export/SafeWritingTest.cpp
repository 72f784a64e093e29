/*
 * Runs the asset tool's commands inside the test process, against output folders that already hold
 * something at the target path, then checks exit code, error text and what is left on disk. run()
 * turns a command line into a ToolRun, and writeFile() prepares the files that must survive. The
 * first test runs each command twice on the same folder, once under a FileSizeLimit and once
 * without it, so the second run shows that the first failed for lack of room and not for bad
 * arguments. The second test extracts an archive over planted symbolic links.
 */
#include "GltfTestSupport.h"

#include "programs/tarvane-assets/AssetTool.h"
#include "tests/support/FileSizeLimit.h"
#include "tools/assetkit/PfsWriter.h"
#include "tools/demo-world/DemoWorld.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Its length, 12 bytes, is also the size limit in the full-disk test, so the old file itself fits
// within the limit.
const QByteArray OLD = "old contents";

struct ToolRun
{
    // Starts at a value that neither test expects, so a result that was never filled in cannot
    // pass for success or for the expected failure.
    int exitCode = -1;
    QString err;
};

ToolRun run(const QStringList &arguments)
{
    // Both buffers must be open before the tool writes to them. What goes to the first one is
    // dropped; the tests judge by the error text and the exit code.
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ToolRun result;
    result.exitCode = AssetTool(&out, &err).run(arguments);
    result.err = QString::fromUtf8(err.data());
    return result;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    // Opening with WriteOnly truncates an existing file. Comparing the count makes a short write a
    // failure too.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// On a full disk every command that writes files fails with a line naming the file and the
// reason, exits 1, and leaves the old file as it was, with no temporary file beside it.
TEST(SafeWritingTest, AFullDiskLeavesTheOldFile)
{
    const QString world = demoWorldDir();
    const QString chr = QDir(world).filePath("global_chr.s3d");
    struct Case
    {
        // An '@' stands for the case's temporary folder, which does not exist yet when the table
        // is built.
        QStringList arguments;
        // Where the old file is, relative to the output folder.
        QString target;
    };
    const Case cases[] = {
        {{"export-zone", world, DemoWorld::VALLEY, "-o", "@/valley.glb"}, "valley.glb"},
        {{"export-character", chr, "HUM", "-o", "@/hum.glb"}, "hum.glb"},
        {{"export-textures", chr, "@"}, "humch00.png"},
        {{"extract", chr, "humch00.dds", "-o", "@/humch00.dds"}, "humch00.dds"},
        {{"extract-all", chr, "@"}, "humch00.dds"},
    };
    for (const Case &c : cases) {
        QTemporaryDir out;
        QStringList arguments;
        for (const QString &argument : c.arguments)
            arguments << QString(argument).replace('@', out.path());
        const QString target = out.filePath(c.target);
        ASSERT_TRUE(writeFile(target, OLD));
        ToolRun r;
        {
            // The braces end the limit before the checks and the second run, which needs room to
            // write.
            FileSizeLimit full(OLD.size());
            ASSERT_TRUE(full.active());
            r = run(arguments);
        }
        const std::string what = arguments.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 1) << what;
        // The quote is left open after the folder because the message goes on with the file's
        // name.
        EXPECT_TRUE(r.err.contains("cannot write '" + out.path()))
            << what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.endsWith('\n')) << what;
        EXPECT_EQ(contents(target), OLD) << what;
        // Hidden files are listed too, since a temporary file may have a name that starts with a
        // dot.
        for (const QString &name : QDir(out.path()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_EQ(name, c.target) << what << " left " << name.toStdString();

        // With room, the same command replaces the old file.
        r = run(arguments);
        EXPECT_EQ(r.exitCode, 0) << what << ": " << r.err.toStdString();
        EXPECT_NE(contents(target), OLD) << what;
        // A file first written under a temporary name is often private to its owner, so the
        // replacement must be shown to be readable by others.
        EXPECT_EQ(QFileInfo(target).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther)
            << what;
    }
}

// A symbolic link already in the target folder is never written through, whether it names
// the file or a folder on its way.
TEST(SafeWritingTest, ExtractAllRefusesExistingSymbolicLinks)
{
    QTemporaryDir out, elsewhere, assets;
    const QString outside = elsewhere.filePath("outside");
    ASSERT_TRUE(writeFile(outside, OLD));
    ASSERT_TRUE(QFile::link(outside, out.filePath("file.bin")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), out.filePath("folder")));
    PfsWriter archive;
    // One entry meets a link at its own name, one meets a link in its folder part, and one has a
    // free path.
    archive.addFile("file.bin", "new contents");
    archive.addFile("folder/outside", "new contents");
    archive.addFile("other.bin", "new contents");
    const QString path = QDir(assets.path()).filePath("links.s3d");
    ASSERT_TRUE(archive.writeFile(path));

    const ToolRun r = run({"extract-all", path, out.path()});
    EXPECT_EQ(r.exitCode, 1);
    // For "folder/outside" the message names the link "folder", not the entry below it.
    for (const char *name : {"file.bin", "folder"}) {
        EXPECT_TRUE(r.err.contains(
            QStringLiteral("the symbolic link '%1' is in the way").arg(out.filePath(name))))
            << r.err.toStdString();
    }
    EXPECT_EQ(contents(outside), OLD);
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"outside"});
    // The exit code is 1, yet the entry with nothing in its way is still extracted.
    EXPECT_EQ(contents(out.filePath("other.bin")), "new contents");
    EXPECT_TRUE(QFileInfo(out.filePath("file.bin")).isSymLink());
}

} // namespace
