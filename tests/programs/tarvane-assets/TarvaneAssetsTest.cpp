/*
 * Runs the asset tool on a small archive and world file made for each test, and compares its
 * output, error text and exit code with exact expectations. Most tests start the built program
 * through run, while the one about loaders' reasons calls AssetTool in this process, so that it
 * can separate the tool's own error device from the real standard error. SetUp stores the bytes
 * and paths that the expectations are computed from, so a change to its fragments or entries also
 * changes the summary, the fragment lines and the listing expected below.
 */
#include "core/stream/LoadBudget.h"
#include "core/wld/WLDData.h"
#include "programs/tarvane-assets/AssetTool.h"
#include "programs/tarvane-assets/FragmentSummary.h"
#include "tools/assetkit/PfsWriter.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldWriter.h"
#include "tools/sample/SampleAssets.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ToolRun
{
    // Stays -1 when the program crashed or did not finish, which keeps that apart from a failure
    // the program reports itself.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The built program, run on files that the kit made.
class TarvaneAssetsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());

        // Five fragments, each for one case of the output: a named untyped one, a typed one, one
        // without a name, one of a kind out of range and one with a tab in its name. Their order
        // gives the indexes 0 to 4 in fragmentLines.
        WldWriter wld;
        wld.addFragment(0x16, QStringLiteral("NOTE_A"), QByteArray("abc"));
        WldBody bitmap;
        bitmap.u32(0).u16(6).encodedString(QStringLiteral("a.bmp"), 6);
        wld.addFragment(0x03, QStringLiteral("BMP"), bitmap);
        wld.addFragment(0x16, QString(), QByteArray());
        // 0x40 is 64, the lowest kind that the summary counts under "kind 64 or more" and the
        // fragment list shows as skipped.
        wld.addFragment(0x40, QStringLiteral("HIGH"), QByteArray(4, 'h'));
        // Columns are separated by tabs, so a raw tab in a name would look like one more column;
        // the list is expected to print it as \x09.
        wld.addFragment(0x08, QStringLiteral("TAB\tNAME"), QByteArray());
        wldBytes = wld.toByteArray();
        wldPath = path("world.wld");
        ASSERT_TRUE(wld.writeFile(wldPath));

        // The length is given because of the zero byte in the middle: 6 bytes up to the line feed,
        // the zero, 6 letters and 0xFF make 14. The zero and the 0xFF show whether extraction
        // treats contents as text.
        readme = QByteArray("hello\n\0binary\xff", 14);
        PfsWriter pfs;
        pfs.addFile(QStringLiteral("world.wld"), wldBytes);
        pfs.addFile(QStringLiteral("readme.txt"), readme);
        // An entry of no bytes and a name without an entry are different cases: the first lists as
        // 0 and extracts to nothing, the second lists as "-" and cannot be extracted.
        pfs.addFile(QStringLiteral("empty.txt"), QByteArray());
        pfs.addExtraName(QStringLiteral("ghost.bmp"));
        archivePath = path("assets.s3d");
        ASSERT_TRUE(pfs.writeFile(archivePath));

        QFile junk(path("junk.s3d"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        // Long enough to pass for the 28-byte header of a world file, whose string table size then
        // reads 0x6A6A6A6A, far more than the 36 bytes left. So "wld" reports an incomplete string
        // table here, but an incomplete header for the 14 bytes of readme.txt.
        junk.write(QByteArray(64, 'j'));
    }

    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    static ToolRun run(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral(TARVANE_ASSETS_BINARY), arguments);
        ToolRun result;
        // A program still running after a minute is killed when process goes out of scope.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
            return result;
        }
        result.exitCode = process.exitCode();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    QTemporaryDir dir;
    QByteArray wldBytes;
    QByteArray readme;
    QString wldPath;
    QString archivePath;
};

// Rows go by kind, and the counts add up to the total: 1 + 1 + 2 + 1 = 5. Kinds without a class of
// their own show as WLDFragment.
const char WLD_SUMMARY[] = "fragments: 5\n"
                           "0x03\tBitmapNameFragment\t1\n"
                           "0x08\tWLDFragment\t1\n"
                           "0x16\tWLDFragment\t2\n"
                           "-\t(kind 64 or more)\t1\n";

// The typed fragment's line ends in its summary, when it has one.
QByteArray fragmentLines(const QByteArray &wldBytes)
{
    // QBuffer needs an array it may change, hence the copy of the constant one.
    QByteArray bytes = wldBytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<WLDData> wld(WLDData::fromStream(&buffer));
    // Index 1 is the bitmap fragment. Its summary comes from the function itself, so the tests
    // check where the text stands in the line and not its wording. If the bytes do not load, the
    // summary is left out and the comparison goes on without a null pointer.
    const QString summary = wld ? fragmentSummary(wld->fragments().at(1)) : QString();
    // The skipped fragment keeps its index 3, so the one after it is still 4. The unnamed fragment
    // ends in an empty column.
    return "0\t0x16\tNOTE_A\n"
           "1\t0x03\tBMP" +
           (summary.isEmpty() ? QByteArray() : "\t" + summary.toUtf8()) +
           "\n"
           "2\t0x16\t\n"
           "3\t-\t\tskipped: kind 64 or more\n"
           "4\t0x08\tTAB\\x09NAME\n";
}

TEST_F(TarvaneAssetsTest, ListShowsEveryStoredName)
{
    const ToolRun result = run({QStringLiteral("list"), archivePath});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, QByteArray());
    // Names appear in the order SetUp added them, with the size of the unpacked contents in front.
    EXPECT_EQ(result.out, QByteArray::number(wldBytes.size()) + "\tworld.wld\n" +
                              QByteArray::number(readme.size()) + "\treadme.txt\n" +
                              "0\tempty.txt\n" + "-\tghost.bmp\n");
}

TEST_F(TarvaneAssetsTest, ExtractWritesTheExactBytes)
{
    const ToolRun toStdout =
        run({QStringLiteral("extract"), archivePath, QStringLiteral("readme.txt")});
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, readme);

    const ToolRun empty =
        run({QStringLiteral("extract"), archivePath, QStringLiteral("empty.txt")});
    EXPECT_EQ(empty.exitCode, 0);
    // An empty entry counts as success, so the exit code is what tells it from a failed
    // extraction.
    EXPECT_EQ(empty.out, QByteArray());

    const QString output = path("out.wld");
    const ToolRun toFile = run({QStringLiteral("extract"), archivePath, QStringLiteral("world.wld"),
                                QStringLiteral("-o"), output});
    EXPECT_EQ(toFile.exitCode, 0);
    // With -o the contents go to the file alone and standard output stays empty.
    EXPECT_EQ(toFile.out, QByteArray());
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), wldBytes);
}

TEST_F(TarvaneAssetsTest, WldSummarisesFilesAndArchiveMembers)
{
    const QString member = archivePath + QStringLiteral(":world.wld");
    const QByteArray fragments = fragmentLines(wldBytes);
    // Covers a plain file and an archive member, with the option after the source and before it.
    const struct
    {
        QStringList arguments;
        QByteArray out;
    } cases[] = {
        {{QStringLiteral("wld"), wldPath}, WLD_SUMMARY},
        {{QStringLiteral("wld"), member}, WLD_SUMMARY},
        {{QStringLiteral("wld"), wldPath, QStringLiteral("--fragments")},
         QByteArray(WLD_SUMMARY) + fragments},
        {{QStringLiteral("wld"), QStringLiteral("--fragments"), member},
         QByteArray(WLD_SUMMARY) + fragments},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, QByteArray());
        // Compared as std::string so that a mismatch is printed as readable text and not as a list
        // of bytes.
        EXPECT_EQ(result.out.toStdString(), c.out.toStdString());
    }
}

TEST_F(TarvaneAssetsTest, FailuresPrintOneLineNamingTheCulprit)
{
    const QString missing = path("missing.s3d");
    const QString junk = path("junk.s3d");
    // The first cases fail on the files: a path that is missing or a folder, contents of the wrong
    // format, a name not in the archive. README.TXT is among them because names must match in
    // case. The later ones mostly fail on the command line itself, and those whose text ends in
    // "(see" also require a pointer to further help after the reason.
    const struct
    {
        QStringList arguments;
        QString mentions;
    } cases[] = {
        {{QStringLiteral("list"), missing}, missing},
        {{QStringLiteral("list"), junk}, QStringLiteral("is not a PFS archive")},
        {{QStringLiteral("list"), dir.path()},
         QStringLiteral("'%1' is a directory, not an archive").arg(dir.path())},
        {{QStringLiteral("wld"), archivePath}, QStringLiteral("wld needs ARCHIVE:NAME")},
        {{QStringLiteral("wld"), dir.path()}, QStringLiteral("is a directory, not a world file")},
        {{QStringLiteral("extract"), archivePath, QStringLiteral("nothing.txt")},
         QStringLiteral("'nothing.txt'")},
        {{QStringLiteral("extract"), archivePath, QStringLiteral("README.TXT")},
         QStringLiteral("'README.TXT'")},
        {{QStringLiteral("extract"), archivePath, QStringLiteral("ghost.bmp")},
         QStringLiteral("'ghost.bmp' is listed but has no contents")},
        {{QStringLiteral("extract"), archivePath, QStringLiteral("readme.txt"),
          QStringLiteral("-o"), path("no/such/dir/out")},
         path("no/such/dir/out")},
        {{QStringLiteral("wld"), path("missing.wld")}, path("missing.wld")},
        {{QStringLiteral("wld"), missing + QStringLiteral(":world.wld")}, missing},
        {{QStringLiteral("wld"), archivePath + QStringLiteral(":other.wld")},
         QStringLiteral("'other.wld'")},
        {{QStringLiteral("wld"), archivePath + QStringLiteral(":readme.txt")},
         QStringLiteral("Incomplete header")},
        {{QStringLiteral("wld"), junk}, QStringLiteral("Incomplete string table")},
        {{}, QStringLiteral("no command")},
        {{QStringLiteral("unpack")}, QStringLiteral("'unpack'")},
        {{QStringLiteral("list")}, QStringLiteral("'list'")},
        {{QStringLiteral("list"), archivePath, archivePath}, QStringLiteral("'list'")},
        {{QStringLiteral("extract"), archivePath}, QStringLiteral("'extract'")},
        {{QStringLiteral("extract"), archivePath, QStringLiteral("readme.txt"),
          QStringLiteral("-o")},
         QStringLiteral("'-o'")},
        {{QStringLiteral("list"), archivePath, QStringLiteral("--fragments")},
         QStringLiteral("'--fragments'")},
        {{QStringLiteral("wld"), wldPath, QStringLiteral("--verbose")},
         QStringLiteral("'--verbose'")},
        {{QStringLiteral("--memory-limit"), QStringLiteral("lots"), QStringLiteral("list"),
          archivePath},
         QStringLiteral("'--memory-limit'")},
        {{QStringLiteral("list"), archivePath, QStringLiteral("--strict")},
         QStringLiteral("'--strict'")},
        {{QStringLiteral("--memory-limit"), QStringLiteral("100"), QStringLiteral("wld"),
          archivePath + QStringLiteral(":world.wld")},
         QStringLiteral("entry 'world.wld' asks for")},
        {{QStringLiteral("wld")}, QStringLiteral("'wld' takes one source (see")},
        {{QStringLiteral("extract-all"), archivePath},
         QStringLiteral("'extract-all' takes an archive and a folder (see")},
        {{QStringLiteral("check")},
         QStringLiteral("'check' takes an asset directory and optionally zones (see")},
        {{QStringLiteral("export-textures"), archivePath},
         QStringLiteral("'export-textures' takes an archive and a directory (see")},
        {{QStringLiteral("--memory-limit")},
         QStringLiteral("option '--memory-limit' needs a size such as 512M or 2G (see")},
        {{QStringLiteral("extract"), archivePath, QStringLiteral("readme.txt"),
          QStringLiteral("-o"), QString()},
         QStringLiteral("option '-o' needs a file name (see")},
        {{QStringLiteral("list"), archivePath, QStringLiteral("--skin"), QStringLiteral("1")},
         QStringLiteral("option '--skin' belongs to the command 'export-character' (see")},
        {{QStringLiteral("export-textures"), archivePath, path("textures"),
          QStringLiteral("--fragments")},
         QStringLiteral("option '--fragments' belongs to the command 'wld' (see")},
        {{QStringLiteral("export-character"), archivePath, QStringLiteral("HUM"),
          QStringLiteral("-o"), path("x.glb"), QStringLiteral("--skin"), QStringLiteral("x")},
         QStringLiteral("option '--skin' needs a skin number (see")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ToolRun result = run(c.arguments);
        EXPECT_NE(result.exitCode, 0);
        // -1 is the mark that run leaves for a crash or a timeout, which the check for non-zero
        // would let pass.
        EXPECT_NE(result.exitCode, -1);
        EXPECT_EQ(result.out, QByteArray());
        const QString err = QString::fromUtf8(result.err);
        EXPECT_TRUE(err.startsWith(QStringLiteral("tarvane-assets: "))) << err.toStdString();
        EXPECT_TRUE(err.endsWith(QLatin1Char('\n')));
        // Together with the line feed required at the end, a count of one proves that the message
        // is a single line.
        EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(c.mentions)) << err.toStdString();
    }
}

// What an archive or world file says of itself comes back to the command as a value: the
// command's one line holds it, and nothing else reaches standard error.
TEST_F(TarvaneAssetsTest, TheLoadersReasonIsPartOfTheCommandsLine)
{
    // The archive member is 14 bytes in one case and wldBytes in the other; the latter is readable
    // and fails only because the limit of 100 bytes is smaller than its size.
    const QString junk = path("junk.s3d");
    const QString member = archivePath + QStringLiteral(":world.wld");
    const struct
    {
        QStringList arguments;
        QString err;
    } cases[] = {
        {{QStringLiteral("list"), junk},
         "tarvane-assets: cannot open the archive '" + junk + "': The file '" + junk +
             "' is not a PFS archive\n"},
        {{QStringLiteral("wld"), junk},
         "tarvane-assets: cannot load the world file '" + junk + "': Incomplete string table\n"},
        {{QStringLiteral("wld"), archivePath + QStringLiteral(":readme.txt")},
         "tarvane-assets: cannot load the world file '" + archivePath +
             ":readme.txt': Incomplete header\n"},
        {{QStringLiteral("--memory-limit"), QStringLiteral("100"), QStringLiteral("wld"), member},
         "tarvane-assets: cannot load the world file '" + member + "': " + archivePath +
             ": entry 'world.wld' asks for " + QString::number(wldBytes.size()) +
             " bytes of archive entries, past the memory limit of 100 bytes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QBuffer out;
        QBuffer err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        // The tool gets buffers for its two outputs, so what is captured here can only have been
        // written past them, straight to the standard error of the process.
        testing::internal::CaptureStderr();
        const int result = AssetTool(&out, &err).run(c.arguments);
        const std::string printed = testing::internal::GetCapturedStderr();
        // The budget is one object for the whole process, and the case with --memory-limit changes
        // it. Without these two calls its limit of 100 bytes and its count would carry over to the
        // next case and to later tests.
        LoadBudget::instance().setLimit(0);
        LoadBudget::instance().reset();
        EXPECT_EQ(result, int(AssetTool::RESULT_FAILURE));
        EXPECT_EQ(printed, "");
        EXPECT_EQ(out.data(), QByteArray());
        const QString line = QString::fromUtf8(err.data());
        // Only the start is compared because the last case's text stops before the end of its
        // line. The other three include their line feed and so fix the whole line.
        EXPECT_TRUE(line.startsWith(c.err)) << line.toStdString();
        EXPECT_EQ(line.count(QLatin1Char('\n')), 1) << line.toStdString();
    }
}

TEST_F(TarvaneAssetsTest, HelpExplainsTheCommands)
{
    // Help that was asked for is a success and goes to standard output, unlike the usage errors
    // above.
    const ToolRun result = run({QStringLiteral("--help")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, QByteArray());
    for (const char *text : {"list ARCHIVE", "extract ARCHIVE NAME [-o FILE]",
                             "wld SOURCE [--fragments]", "ARCHIVE:NAME"}) {
        EXPECT_TRUE(result.out.contains(text)) << text;
    }
}

TEST_F(TarvaneAssetsTest, SampleArchiveListsAndLoads)
{
    ASSERT_TRUE(SampleAssets::writeSampleArchive(path("sample")));
    const QString sample = path("sample/sample.s3d");
    const ToolRun list = run({QStringLiteral("list"), sample});
    EXPECT_EQ(list.exitCode, 0);
    // Each entry takes one line, so the sample archive holds three.
    EXPECT_EQ(list.out.count('\n'), 3);
    // The leading tab ties the match to the start of the name column and leaves the size open.
    EXPECT_TRUE(list.out.contains("\tsample.wld\n"));

    const ToolRun wld = run({QStringLiteral("wld"), sample + QStringLiteral(":sample.wld"),
                             QStringLiteral("--fragments")});
    EXPECT_EQ(wld.exitCode, 0);
    EXPECT_EQ(wld.err, QByteArray());
    EXPECT_TRUE(wld.out.startsWith("fragments: 8\n"));
    // The first three are rows of the summary, which start with the kind. The last is from the
    // fragment list, where the index stands before the kind, so it starts at the tab and leaves
    // the index open.
    for (const char *line : {"0x03\tBitmapNameFragment\t1\n", "0x15\tActorFragment\t1\n",
                             "0x16\tWLDFragment\t1\n", "\t0x31\tSAMPLE_PALETTE"}) {
        EXPECT_TRUE(wld.out.contains(line)) << line;
    }
}

} // namespace
