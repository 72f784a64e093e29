#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char *const PROGRAMS[] = {TARVANE_PROGRAMS};

struct ProgramRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun run(const QString &program, const QStringList &arguments, const QString &workDir)
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    // Parsing comes before any window: none of these runs may need a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.insert("QT_QPA_PLATFORM", "offscreen");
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

} // namespace
