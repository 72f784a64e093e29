#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char *const PROGRAMS[] = {TARVANE_PROGRAMS};
const char *const SEED_MAKERS[] = {TARVANE_SEED_MAKERS};

struct ProgramRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Parsing comes before any window: unless told otherwise, a run has no display. With home
// given, the program runs with that home and configuration folder.
ProgramRun run(const QString &program, const QStringList &arguments, const QString &workDir,
               bool display = false, const QString &home = QString())
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!display) {
        env.remove("DISPLAY");
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    if (!home.isEmpty()) {
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
    }
    // These runs check what a program says and leaves; in a sanitizer build the Qt platform
    // plug-in, unloaded at exit, would turn its own allocations into leak reports and the
    // exit into an abort. The tests in one process check the leaks.
    if (env.contains("ASAN_OPTIONS"))
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    ProgramRun result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// --help and --version print and succeed; an unknown option prints the fault and the way to
// the help, and fails. None of them writes anything, where the tools once took "--help" for
// a folder name.
TEST(CommandLineTest, EveryProgramAnswersHelpVersionAndUnknownOptions)
{
    for (const char *path : PROGRAMS) {
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        const QString name = QFileInfo(path).fileName();
        const std::string context = name.toStdString();

        const ProgramRun help = run(path, {"--help"}, work.path());
        EXPECT_EQ(help.exitCode, 0) << context << help.err.toStdString();
        EXPECT_TRUE(help.out.contains("Usage: " + name)) << context << help.out.toStdString();
        EXPECT_TRUE(help.out.contains("--version")) << context;

        const ProgramRun version = run(path, {"--version"}, work.path());
        EXPECT_EQ(version.exitCode, 0) << context;
        EXPECT_TRUE(version.out.startsWith(name + " 0.")) << context << version.out.toStdString();

        const ProgramRun bad = run(path, {"--no-such-option"}, work.path());
        EXPECT_NE(bad.exitCode, 0) << context;
        EXPECT_TRUE(bad.out.isEmpty()) << context;
        EXPECT_TRUE(bad.err.contains("no-such-option")) << context << bad.err.toStdString();
        EXPECT_TRUE(bad.err.contains("--help")) << context;

        EXPECT_TRUE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
            << context << " wrote into its working folder";
    }
}

// A seed corpus maker fills the one folder it is given and takes no option: "--help" is a wrong
// call, not a folder to make.
TEST(CommandLineTest, SeedCorpusMakersFillTheirFolderAndTakeNoOption)
{
    for (const char *path : SEED_MAKERS) {
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        const std::string context = QFileInfo(path).fileName().toStdString();
        for (const QStringList &wrong :
             {QStringList{"--help"}, QStringList{"-h"}, QStringList{}, QStringList{"a", "b"}}) {
            const ProgramRun refused = run(path, wrong, work.path());
            EXPECT_EQ(refused.exitCode, 2) << context << " " << wrong.join(' ').toStdString();
            EXPECT_TRUE(refused.err.startsWith("usage: ")) << context << refused.err.toStdString();
        }
        EXPECT_TRUE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
            << context << " wrote into its working folder";
        const ProgramRun made = run(path, {"seeds"}, work.path());
        EXPECT_EQ(made.exitCode, 0) << context << made.err.toStdString();
        EXPECT_FALSE(QDir(work.filePath("seeds")).isEmpty()) << context;
    }
}

QString programPath(const QString &name)
{
    for (const char *path : PROGRAMS) {
        if (QFileInfo(path).fileName() == name)
            return path;
    }
    return QString();
}

// A bad value ends the program with one line on standard error that starts with the
// program's name and gives the reason, and nothing on standard output. A value the
// program cannot parse exits with 2 and adds the way to the help; one that fails later
// (a file, an archive) exits with 1.
TEST(CommandLineTest, EveryProgramNamesTheReasonForABadValue)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString assets = work.filePath("assets");
    ASSERT_EQ(run(programPath("tarvane-demo-world"), {assets}, work.path()).exitCode, 0);
    const QString characters = assets + "/global_chr.s3d";
    const QString junk = work.filePath("junk.s3d");
    QFile junkFile(junk);
    ASSERT_TRUE(junkFile.open(QIODevice::WriteOnly));
    junkFile.write("not an archive at all");
    junkFile.close();
    const QString nowhere = work.filePath("no-such-folder/x.png");
    const QString empty = work.filePath("empty");
    ASSERT_TRUE(QDir().mkpath(empty));

    const struct
    {
        const char *program;
        QStringList arguments;
        int exitCode;
        QString reason;
        bool display;
    } cases[] = {
        {"TarvaneZoneViewer", {"--size", "0x480"}, 2, "--size takes WxH", false},
        {"TarvaneZoneViewer",
         {"--zone", "atlantis"},
         2,
         "no zone with the short name 'atlantis'",
         false},
        {"TarvaneZoneViewer", {"--assets", nowhere}, 2, "--assets: no directory", false},
        {"TarvaneZoneViewer",
         {"--assets", assets, "--zone", "qeynos", "--screenshot", nowhere},
         1,
         "screenshot not written: cannot write '" + nowhere + "': no folder",
         false},
        {"TarvaneZoneViewer",
         {"--assets", assets, "--zone", "qeynos", "--screenshot", empty},
         1,
         "is a directory, not a file",
         false},
        {"TarvaneCharacterViewer", {"--skin", "x"}, 2, "--skin takes a number", false},
        {"TarvaneCharacterViewer",
         {"--archive", characters, "--skin", "99"},
         1,
         "--skin: the model",
         true},
        {"TarvaneCharacterViewer",
         {"--archive", characters, "--model", "NOBODY"},
         1,
         "--model: no model 'NOBODY'",
         true},
        {"TarvaneLauncher", {"--host", "no host!"}, 2, "neither a host name nor an address", false},
        {"TarvaneLauncher", {"--port", "0"}, 2, "--port takes a number from 1 to 65535", false},
        {"TarvaneLauncher", {"--screenshot", nowhere}, 1, "no folder", false},
        {"tarvane-assets",
         {"list", empty},
         1,
         "'" + empty + "' is a directory, not an archive",
         false},
        {"tarvane-assets", {"list", junk}, 1, "is not a PFS archive", false},
        {"tarvane-assets", {"wld", characters}, 1, "wld needs ARCHIVE:NAME", false},
        {"tarvane-assets", {"list"}, 2, "'list' takes one archive", false},
        {"tarvane-stress-world", {"--scale", "0", empty}, 2, "--scale takes a whole number", false},
        {"tarvane-stress-world", {}, 2, "give exactly one DIR", false},
        {"tarvane-testserver", {"--worlds", "3"}, 2, "--worlds takes 1 or 2, not '3'", false},
        {"tarvane-testserver", {"--login-port", "70000"}, 2, "--login-port takes a port", false},
        {"tarvane-testserver", {"--world", "moon"}, 2, "--world takes demo or bare", false},
        {"tarvane-testserver", {"--npcs", "-1"}, 2, "--npcs takes a whole number", false},
        {"tarvane-testserver", {"--withhold", "Nothing"}, 2, "not 'Nothing'", false},
        {"tarvane-demo-world", {}, 2, "give exactly one DIR", false},
        {"tarvane-sample-assets", {"a", "b"}, 2, "give exactly one OUTDIR", false},
    };
    for (const auto &c : cases) {
        const QString program = programPath(c.program);
        ASSERT_FALSE(program.isEmpty()) << c.program;
        const std::string context =
            (QString(c.program) + " " + c.arguments.join(' ')).toStdString();
        const ProgramRun result = run(program, c.arguments, work.path(), c.display);
        EXPECT_EQ(result.exitCode, c.exitCode) << context << "\n" << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << context << ": " << result.out.toStdString();
        EXPECT_TRUE(result.err.endsWith('\n')) << context << ": " << result.err.toStdString();
        // Qt may add warnings of its own; the program's lines start with its name.
        const QString prefix = QString(c.program) + ": ";
        QStringList ours;
        for (const QString &line : result.err.split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(prefix))
                ours.append(line);
        }
        ASSERT_FALSE(ours.isEmpty()) << context << ": " << result.err.toStdString();
        EXPECT_TRUE(ours.first().contains(c.reason))
            << context << ": " << ours.first().toStdString();
        EXPECT_EQ(ours.size(), 1) << context << ": " << result.err.toStdString();
        EXPECT_EQ(result.err.contains(QString("%1 --help").arg(c.program)), c.exitCode == 2);
    }
    EXPECT_FALSE(QFile::exists(nowhere));
}

// A first start, on an empty home folder: given --assets, the programs ask for nothing,
// take their picture, and store no asset directory.
TEST(CommandLineTest, AFirstStartWithAssetsAsksNothingAndStoresNothing)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString assets = work.filePath("assets");
    ASSERT_EQ(run(programPath("tarvane-demo-world"), {assets}, work.path()).exitCode, 0);
    const struct
    {
        const char *program;
        QStringList arguments;
    } cases[] = {
        {"TarvaneZoneViewer", {"--zone", "qeynos", "--size", "320x240"}},
        {"TarvaneCharacterViewer", {"--size", "320x240"}},
        {"TarvaneLauncher", {"--host", "localhost", "--port", "5998", "--size", "400x400"}},
    };
    for (const auto &c : cases) {
        const std::string context = c.program;
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString picture = work.filePath(QString(c.program) + ".png");
        const ProgramRun result =
            run(programPath(c.program),
                c.arguments + QStringList{"--assets", assets, "--screenshot", picture}, work.path(),
                true, home.path());
        EXPECT_EQ(result.exitCode, 0) << context << ": " << result.err.toStdString();
        EXPECT_TRUE(QFile::exists(picture)) << context;
        QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            EXPECT_FALSE(file.readAll().contains(assets.toUtf8()))
                << context << " stored the run's asset directory in "
                << file.fileName().toStdString();
        }
    }
}

} // namespace
