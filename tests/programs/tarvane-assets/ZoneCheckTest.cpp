/*
 * Runs the zone check on a generated world and compares its tab-separated report, result code and
 * progress output with what the files on disk should give. check() drives ZoneCheck in-process
 * with both output streams captured in buffers, the usage test goes through AssetTool, and the
 * last test starts the built program. Damage is done to archives in the world's folder and has to
 * come before the run that should notice it. Expected lines for the shared archives are worked out
 * from the disk, not from a fixed list.
 */
#include "DemoWorldFixture.h"
#include "IsolatedSettings.h"

#include "core/catalogue/ZoneInfo.h"
#include "core/pfs/PFSArchive.h"
#include "programs/tarvane-assets/AssetTool.h"
#include "programs/tarvane-assets/ZoneCheck.h"
#include "tools/assetkit/PfsWriter.h"
#include "tools/demo-world/DemoWorld.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QOpenGLContext>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString VALLEY = QString::fromLatin1(DemoWorld::VALLEY);
const QString CAVE = QString::fromLatin1(DemoWorld::CAVE);

struct CheckRun
{
    int result = -1;
    QStringList lines;
    QString err;
};

// "check" on a demo world written for each test, damaged by some tests on purpose.
class ZoneCheckTest : public DemoWorldFixture
{
public:
    // Keeps the order of ZoneCheck::sharedArchives(), because the report is compared with it by
    // position. It looks at the disk when called, so an archive removed earlier in a test is left
    // out.
    QStringList sharedFound() const
    {
        QStringList names;
        for (const QString &name : ZoneCheck::sharedArchives()) {
            if (QFile::exists(file(name)))
                names.append(name);
        }
        return names;
    }

    // With no zones the check gets just the folder and picks the zones itself; named ones follow
    // the folder in the argument list. The problem text is dropped here, so a test that needs it
    // has to call run() on its own.
    CheckRun check(const QStringList &zones = QStringList(), bool progress = false)
    {
        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        ZoneCheck zoneCheck(&out, &err);
        zoneCheck.setProgress(progress);
        QString problem;
        CheckRun run;
        run.result = zoneCheck.run(QStringList{assets.path()} + zones, &problem);
        // Every line ends in a newline, which would leave an empty last entry; without empty
        // parts, lines.size() is the number of report lines.
        run.lines = QString::fromUtf8(out.data()).split('\n', Qt::SkipEmptyParts);
        run.err = QString::fromUtf8(err.data());
        return run;
    }

    // The tab in the prefix keeps a name from matching a longer one that starts with it. The first
    // match wins, so a warning line printed ahead of a zone's verdict would be returned instead of
    // the verdict. No match gives an empty string, which fails the callers' startsWith() and
    // contains() checks.
    static QString lineOf(const CheckRun &run, const QString &name)
    {
        for (const QString &line : run.lines) {
            if (line.startsWith(name + '\t'))
                return line;
        }
        return QString();
    }

    // Rewrites an archive of the world without one of its files.
    void dropFromArchive(const QString &archiveName, const QString &fileName)
    {
        PfsWriter writer;
        {
            // Scoped so that the reader is destroyed before the same path is written below.
            PFSArchive archive(file(archiveName));
            ASSERT_TRUE(archive.isOpen());
            // Without this, a misspelt name would leave the archive whole and the test would look
            // for damage that was never done. A failed ASSERT leaves only this helper, and the
            // calling test carries on with the failure recorded.
            ASSERT_TRUE(archive.files().contains(fileName));
            for (const QString &name : archive.files()) {
                if (name != fileName)
                    writer.addFile(name, archive.unpackFile(name));
            }
        }
        ASSERT_TRUE(writer.writeFile(file(archiveName)));
    }

    // Keeps the first half of the bytes, so the file still exists and begins as before, unlike the
    // removed and overwritten ones.
    void truncate(const QString &name)
    {
        QFile f(file(name));
        ASSERT_TRUE(f.resize(f.size() / 2));
    }

    void replace(const QString &name, const QByteArray &bytes)
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    IsolatedSettings settings;
};

TEST_F(ZoneCheckTest, EveryZoneOfTheDemoWorldLoadsInCatalogueOrderThenTheSharedArchives)
{
    const CheckRun run = check();
    EXPECT_EQ(run.result, int(AssetTool::RESULT_OK)) << run.lines.join('\n').toStdString();

    QStringList zones;
    // Walking the catalogue by index makes the expected order the catalogue's, whichever of the
    // two zones comes first there.
    for (int i = 0; i < ZoneInfo::totalZones(); i++) {
        ZoneInfo info;
        if (info.findByIndex(i) && (info.shortName == VALLEY || info.shortName == CAVE))
            zones.append(info.shortName);
    }
    const QStringList expectedNames = zones + sharedFound();
    ASSERT_EQ(run.lines.size(), expectedNames.size()) << run.lines.join('\n').toStdString();
    // The time is matched but not captured, since it differs from run to run; the five counts are
    // captured in column order.
    const QRegularExpression zoneLine("^\\w+\tok\tregions (\\d+)\tobjects (\\d+)\tmaterials "
                                      "(\\d+)\ttextures (\\d+)\tcharacters (\\d+)\t\\d+ ms$");
    for (int i = 0; i < run.lines.size(); i++) {
        const QString &line = run.lines.at(i);
        EXPECT_TRUE(line.startsWith(expectedNames.at(i) + '\t')) << line.toStdString();
        if (i < zones.size()) {
            const QRegularExpressionMatch match = zoneLine.match(line);
            ASSERT_TRUE(match.hasMatch()) << line.toStdString();
            // Column 5, the characters, is left out because 0 is a valid count there, as the cave
            // shows below.
            for (int column = 1; column <= 4; column++)
                EXPECT_GT(match.captured(column).toInt(), 0) << line.toStdString();
        } else {
            EXPECT_TRUE(line.contains("\tok\t")) << line.toStdString();
        }
    }
    // The valley has a character archive of its own, the cave none.
    EXPECT_TRUE(lineOf(run, VALLEY).contains("\tcharacters 1\t"));
    EXPECT_TRUE(lineOf(run, CAVE).contains("\tcharacters 0\t"));
}

TEST_F(ZoneCheckTest, ADamagedFileFailsItsZoneWithTheFileAndTheProblem)
{
    // Each reason is compared as a prefix. For the truncated archive it stops after the file name,
    // so the wording of the reader's complaint is left open, while the other cases fix the text as
    // well.
    const struct
    {
        const char *what;
        std::function<void(ZoneCheckTest *)> damage;
        QString zone;
        QString reason;
    } cases[] = {
        {"missing objects archive",
         [](ZoneCheckTest *t) { QFile::remove(t->file(CAVE + "_obj.s3d")); }, CAVE,
         CAVE + "_obj.s3d: no such file"},
        {"truncated zone archive", [](ZoneCheckTest *t) { t->truncate(VALLEY + ".s3d"); }, VALLEY,
         VALLEY + ".s3d: "},
        {"zone archive without lights",
         [](ZoneCheckTest *t) { t->dropFromArchive(CAVE + ".s3d", "lights.wld"); }, CAVE,
         CAVE + ".s3d: holds no lights.wld"},
        {"zone archive without its placed objects",
         [](ZoneCheckTest *t) { t->dropFromArchive(VALLEY + ".s3d", "objects.wld"); }, VALLEY,
         VALLEY + ".s3d: holds no objects.wld"},
        {"character archive that is no archive",
         [](ZoneCheckTest *t) { t->replace(VALLEY + "_chr.s3d", QByteArray(64, 'x')); }, VALLEY,
         VALLEY + "_chr.s3d: cannot open the archive"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Called again by hand to start each case from an undamaged world: the second case expects
        // the cave to load, although the first one removed its objects archive.
        SetUp();
        c.damage(this);
        const CheckRun run = check();
        EXPECT_EQ(run.result, int(AssetTool::RESULT_FAILURE));
        const QString line = lineOf(run, c.zone);
        EXPECT_TRUE(line.startsWith(c.zone + "\tfailed\t" + c.reason)) << line.toStdString();
        // Two tabs make three columns: zone, verdict and reason. A failed zone carries no counts
        // and no time.
        EXPECT_EQ(line.count('\t'), 2) << line.toStdString();
        // The other zone still loads.
        EXPECT_TRUE(lineOf(run, c.zone == VALLEY ? CAVE : VALLEY).contains("\tok\t"));
    }
}

TEST_F(ZoneCheckTest, ATextureThatDoesNotLoadIsNamedOnAWarningLineAndFailsOnlyWhenStrict)
{
    PfsWriter writer;
    {
        PFSArchive archive(file(CAVE + ".s3d"));
        ASSERT_TRUE(archive.files().contains("floor80.bmp"));
        // The replacement keeps its name in the archive and starts like a bitmap, so the file is
        // found and it is the decoding that fails.
        for (const QString &name : archive.files())
            writer.addFile(name, name == "floor80.bmp" ? QByteArray("BM, and then nothing")
                                                       : archive.unpackFile(name));
    }
    ASSERT_TRUE(writer.writeFile(file(CAVE + ".s3d")));
    for (bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "strict" : "not strict");
        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        ZoneCheck zoneCheck(&out, &err);
        zoneCheck.setStrict(strict);
        QString problem;
        const int result = zoneCheck.run({assets.path(), CAVE}, &problem);
        const QStringList lines = QString::fromUtf8(out.data()).split('\n', Qt::SkipEmptyParts);
        // Guards the two at() calls below. Lines for shared archives may follow, so the exact
        // number is not checked.
        ASSERT_GE(lines.size(), 2);
        // The warning comes before the verdict and is the same in both modes; strictness changes
        // the verdict line and the result.
        EXPECT_TRUE(lines.at(0).startsWith(CAVE + "\twarning\t")) << lines.at(0).toStdString();
        EXPECT_TRUE(lines.at(0).contains("cannot decode 'floor80.bmp'"))
            << lines.at(0).toStdString();
        EXPECT_EQ(result, strict ? int(AssetTool::RESULT_FAILURE) : int(AssetTool::RESULT_OK));
        if (strict) {
            EXPECT_EQ(lines.at(1), CAVE + "\tfailed\t1 warning (strict)");
        } else {
            EXPECT_TRUE(lines.at(1).startsWith(CAVE + "\tok, 1 warning\tregions "))
                << lines.at(1).toStdString();
        }
    }
}

TEST_F(ZoneCheckTest, SharedArchivesAreReportedWhenFoundAndFailWhenBroken)
{
    // A missing shared archive is no failure, it just gets no line. That leaves three: the cave,
    // global_chr.s3d and the broken sky.s3d.
    QFile::remove(file("gequip.s3d"));
    truncate("sky.s3d");
    const CheckRun run = check({CAVE});
    EXPECT_EQ(run.result, int(AssetTool::RESULT_FAILURE));
    ASSERT_EQ(run.lines.size(), 3) << run.lines.join('\n').toStdString();
    EXPECT_TRUE(run.lines.at(0).startsWith(CAVE + "\tok\t"));
    EXPECT_TRUE(run.lines.at(1).startsWith("global_chr.s3d\tok\tcharacters "));
    EXPECT_TRUE(run.lines.at(2).startsWith("sky.s3d\tfailed\tsky.s3d: "))
        << run.lines.at(2).toStdString();
}

TEST_F(ZoneCheckTest, NamedZonesAreCheckedInTheGivenOrderEvenOutsideTheCatalogue)
{
    // The unknown zone stands in the middle to show that a failure does not stop the run: the
    // valley after it is still checked, and the result is a failure all the same.
    const CheckRun run = check({CAVE, "nowhere", VALLEY}, true);
    EXPECT_EQ(run.result, int(AssetTool::RESULT_FAILURE));
    ASSERT_GE(run.lines.size(), 3);
    EXPECT_TRUE(run.lines.at(0).startsWith(CAVE + "\tok\t"));
    EXPECT_EQ(run.lines.at(1), "nowhere\tfailed\tnowhere.s3d: no such file");
    EXPECT_TRUE(run.lines.at(2).startsWith(VALLEY + "\tok\t"));
    // Progress goes to standard error only, one rewritten line that ends cleared.
    EXPECT_TRUE(run.err.contains("checking 2 of 3: nowhere")) << run.err.toStdString();
    // A carriage return and the terminal sequence that erases to the end of the line, so no
    // progress text stays on screen.
    EXPECT_TRUE(run.err.endsWith("\r\033[K"));
    EXPECT_FALSE(run.err.contains('\n'));
}

TEST_F(ZoneCheckTest, UsageErrorsExitWithTwo)
{
    // No folder, a folder that does not exist, and a file where a folder is expected. The command
    // word comes first because these arguments go to AssetTool, not straight to ZoneCheck.
    for (const QStringList &arguments :
         {QStringList{"check"}, QStringList{"check", file("missing-folder")},
          QStringList{"check", file("sky.s3d")}}) {
        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        AssetTool tool(&out, &err);
        EXPECT_EQ(tool.run(arguments), int(AssetTool::RESULT_USAGE))
            << arguments.join(' ').toStdString();
        EXPECT_TRUE(out.data().isEmpty());
        EXPECT_TRUE(err.data().contains("see 'tarvane-assets --help'"));
    }
}

TEST_F(ZoneCheckTest, TheProgramPrintsOnlyTheLinesOnStandardOutput)
{
    QProcess process;
    process.start(QStringLiteral(TARVANE_ASSETS_BINARY), {"check", assets.path()});
    ASSERT_TRUE(process.waitForFinished(120000));
    // The message is evaluated only when the check fails. Reading takes the text out of the
    // process's buffer, so on success standard error is still unread for the last check of this
    // test.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // One line for each of the two demo zones, then one for each shared archive on disk.
    EXPECT_EQ(lines.size(), 2 + sharedFound().size());
    // Standard error is no terminal here: no progress.
    EXPECT_FALSE(process.readAllStandardError().contains("checking"));
}

} // namespace
