/*
 * Parses argument lists with the option types of the three programs and checks the fields they
 * fill or the way they refuse. A test builds a CommandLine for a program name, passes it to
 * parse() with a list whose first entry stands for the executable, and then reads the options on
 * success or the CommandLine on failure. On a false result, the CommandLine holds the exit code
 * and the text for standard output and standard error. Help and version also make parse() return
 * false, so a caller has to take success or failure from the exit code. A new CommandLine goes
 * into each parse.
 */
#include "core/cli/CommandLine.h"
#include "ui/character/CharacterViewerOptions.h"
#include "ui/launcher/LauncherOptions.h"
#include "ui/zone/ZoneViewerOptions.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(CommandLineOptionsTest, ZoneViewerOptionsAndTheirEffects)
{
    // The folder has to exist while the cases run, because a folder that does not exist is
    // refused, as the table of bad command lines shows. It is declared before the table since the
    // arguments and the check both use its path.
    QTemporaryDir assets;
    ASSERT_TRUE(assets.isValid());
    const struct
    {
        QStringList arguments;
        std::function<void(const ZoneViewerOptions &)> check;
    } cases[] = {
        {{},
         [](const ZoneViewerOptions &o) {
             EXPECT_TRUE(o.zone.isEmpty());
             EXPECT_FALSE(o.hasPosition);
             EXPECT_FALSE(o.thirdPerson);
             // A default QSize is -1 by -1, which is not valid, so this tells "no --size given"
             // from a real size.
             EXPECT_FALSE(o.size.isValid());
             EXPECT_TRUE(o.screenshot.isEmpty());
         }},
        {{"--assets", assets.path()},
         [&](const ZoneViewerOptions &o) { EXPECT_EQ(o.assets, assets.path()); }},
        {{"--zone", "qeynos", "--position", "1.5, -2,3", "--third-person"},
         [](const ZoneViewerOptions &o) {
             EXPECT_EQ(o.zone, QString("qeynos"));
             // ASSERT_TRUE inside a lambda leaves the lambda and not the test, so the cases after
             // this one still run.
             ASSERT_TRUE(o.hasPosition);
             // The blank after the first comma in "1.5, -2,3" is accepted. The three numbers have
             // exact float values, so comparing for equality is sound here.
             EXPECT_EQ(o.position.x, 1.5f);
             EXPECT_EQ(o.position.y, -2.0f);
             EXPECT_EQ(o.position.z, 3.0f);
             EXPECT_TRUE(o.thirdPerson);
         }},
        {{"--size", "640x480", "--screenshot", "out.png"},
         [](const ZoneViewerOptions &o) {
             EXPECT_EQ(o.size, QSize(640, 480));
             EXPECT_EQ(o.screenshot, QString("out.png"));
         }},
    };
    for (const auto &c : cases) {
        CommandLine line(ZoneViewerOptions::PROGRAM, "test");
        ZoneViewerOptions options;
        // The program name goes in front because parse() expects a full argument list. A failure
        // here ends the whole test, as the check would otherwise read options that were not
        // filled.
        ASSERT_TRUE(options.parse(QStringList(ZoneViewerOptions::PROGRAM) + c.arguments, line))
            << c.arguments.join(' ').toStdString() << ": " << line.error().toStdString();
        c.check(options);
    }
}

TEST(CommandLineOptionsTest, CharacterViewerAndLauncherOptions)
{
    CommandLine line(CharacterViewerOptions::PROGRAM, "test");
    CharacterViewerOptions viewer;
    ASSERT_TRUE(viewer.parse({CharacterViewerOptions::PROGRAM}, line));
    EXPECT_EQ(viewer.animation, QString("P01"));
    // -1 means that no skin was chosen. It cannot be typed in: "--skin -1" is among the bad
    // command lines below.
    EXPECT_EQ(viewer.skin, -1);
    // The options object is used again with a new CommandLine, so this parse also shows that given
    // values replace the defaults left by the first one.
    CommandLine line2(CharacterViewerOptions::PROGRAM, "test");
    ASSERT_TRUE(viewer.parse(
        {CharacterViewerOptions::PROGRAM, "--model", "ELF", "--skin", "2", "--animation", "L01"},
        line2));
    EXPECT_EQ(viewer.model, QString("ELF"));
    EXPECT_EQ(viewer.skin, 2);
    EXPECT_EQ(viewer.animation, QString("L01"));

    CommandLine line3(LauncherOptions::PROGRAM, "test");
    LauncherOptions launcher;
    ASSERT_TRUE(launcher.parse(
        {LauncherOptions::PROGRAM, "--host", "127.0.0.1", "--port", "5998", "--user", "tester"},
        line3));
    EXPECT_EQ(launcher.host, QString("127.0.0.1"));
    EXPECT_EQ(launcher.port, 5998);
    EXPECT_EQ(launcher.user, QString("tester"));
}

// Each bad command line ends the program with the usage code and one line naming the fault,
// then the hint to --help; nothing goes to standard output.
TEST(CommandLineOptionsTest, BadCommandLinesNameTheirFault)
{
    const struct
    {
        const char *program;
        QStringList arguments;
        // Text that has to occur in the first error line: the bad value, the option at fault or
        // the expected form. For "--position 1,2,3" alone it is "--zone", since a position without
        // a zone is refused.
        const char *named;
    } cases[] = {
        {ZoneViewerOptions::PROGRAM, {"--bogus"}, "bogus"},
        {ZoneViewerOptions::PROGRAM, {"stray"}, "stray"},
        {ZoneViewerOptions::PROGRAM, {"--zone"}, "zone"},
        {ZoneViewerOptions::PROGRAM, {"--zone", "nosuchzone"}, "nosuchzone"},
        {ZoneViewerOptions::PROGRAM, {"--position", "1,2,3"}, "--zone"},
        {ZoneViewerOptions::PROGRAM, {"--zone", "qeynos", "--position", "1,2"}, "X,Y,Z"},
        {ZoneViewerOptions::PROGRAM, {"--zone", "qeynos", "--position", "1,x,2"}, "X,Y,Z"},
        {ZoneViewerOptions::PROGRAM, {"--size", "0x480"}, "WxH"},
        {ZoneViewerOptions::PROGRAM, {"--size", "99999x10"}, "WxH"},
        {ZoneViewerOptions::PROGRAM, {"--assets", "/no/such/folder"}, "/no/such/folder"},
        {CharacterViewerOptions::PROGRAM, {"--skin", "-1"}, "--skin"},
        {CharacterViewerOptions::PROGRAM, {"--archive", "/no/such.s3d"}, "/no/such.s3d"},
        {LauncherOptions::PROGRAM, {"--port", "70000"}, "--port"},
        {LauncherOptions::PROGRAM, {"--host", "no host!"}, "neither a host name nor an address"},
        {LauncherOptions::PROGRAM, {"--password", "secret"}, "password"},
    };
    for (const auto &c : cases) {
        CommandLine line(c.program, "test");
        const QStringList arguments = QStringList(c.program) + c.arguments;
        bool ok = true;
        // Comparing as QString compares the text and not the pointers. Names other than the first
        // two fall through to the launcher, so a further program needs a branch of its own.
        if (QString(c.program) == ZoneViewerOptions::PROGRAM) {
            ZoneViewerOptions options;
            ok = options.parse(arguments, line);
        } else if (QString(c.program) == CharacterViewerOptions::PROGRAM) {
            CharacterViewerOptions options;
            ok = options.parse(arguments, line);
        } else {
            LauncherOptions options;
            ok = options.parse(arguments, line);
        }
        const std::string context = arguments.join(' ').toStdString();
        EXPECT_FALSE(ok) << context;
        EXPECT_EQ(line.exitCode(), CommandLine::EXIT_USAGE) << context;
        EXPECT_TRUE(line.output().isEmpty()) << context;
        // The last newline would give an empty third piece, which SkipEmptyParts drops: "a\nb\n"
        // becomes two lines.
        const QStringList lines = line.error().split('\n', Qt::SkipEmptyParts);
        // This has to be an ASSERT, since the checks below index both lines.
        ASSERT_EQ(lines.size(), 2) << context << ": " << line.error().toStdString();
        EXPECT_TRUE(lines[0].startsWith(QString(c.program) + ": ")) << context;
        EXPECT_TRUE(lines[0].contains(c.named)) << context << ": " << lines[0].toStdString();
        EXPECT_TRUE(lines[1].contains("--help")) << context;
    }
}

TEST(CommandLineOptionsTest, HelpAndVersionEndTheProgramWithTheirText)
{
    CommandLine help(ZoneViewerOptions::PROGRAM, "Walks through zones.");
    ZoneViewerOptions options;
    // The first argument differs from the program name on purpose: the usage text below still
    // starts with the name given to the CommandLine.
    EXPECT_FALSE(options.parse({"any-executable-name", "--help"}, help));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.error().isEmpty());
    EXPECT_TRUE(help.output().startsWith("Usage: TarvaneZoneViewer [options]\nWalks through"));
    for (const char *option : {"--assets DIR", "--zone SHORT", "--position X,Y,Z", "--third-person",
                               "--size WxH", "--screenshot FILE", "--version"})
        EXPECT_TRUE(help.output().contains(option)) << option;

    CommandLine version(ZoneViewerOptions::PROGRAM, "test");
    ZoneViewerOptions again;
    EXPECT_FALSE(again.parse({"x", "--version"}, version));
    EXPECT_EQ(version.exitCode(), 0);
    EXPECT_EQ(version.output(), "TarvaneZoneViewer " + CommandLine::version() + "\n");
    // The version is three groups of digits with dots between them, such as 1.20.3, with no prefix
    // or suffix.
    EXPECT_TRUE(
        QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(CommandLine::version()).hasMatch());
}

} // namespace
