/*
 * Checks how CommandLine treats a program with commands: which arguments and options a command
 * accepts, the exact text of each fault, and how help and version end the parse. declare sets up
 * the commands get and scan with three options, of which limit is shared because neither command
 * lists it. The parsed lists begin with the program name, which must not turn up among the
 * command's arguments.
 */
#include "core/cli/CommandLine.h"

#include <gtest/gtest.h>

namespace {

// Two commands and the kinds of option a program of commands has.
void declare(CommandLine &line)
{
    // The value name makes this an option that takes a value, and the last text completes the
    // fault "option '-o' needs a file name". The option all has neither, so it is a plain switch.
    line.addOption({QStringLiteral("o"), QStringLiteral("Output."), QStringLiteral("FILE")},
                   QStringLiteral("a file name"));
    line.addOption({QStringLiteral("all"), QStringLiteral("Everything.")});
    line.addOption({QStringLiteral("limit"), QStringLiteral("A limit."), QStringLiteral("SIZE")},
                   QStringLiteral("a size"));
    // The two numbers are the least and the most arguments allowed, so get takes exactly two. The
    // sentence after them is the fault reported for any other number.
    line.addCommand({QStringLiteral("get"),
                     QStringLiteral("ARCHIVE NAME [-o FILE]"),
                     QStringLiteral("      Gets.\n"),
                     2,
                     2,
                     QStringLiteral("'get' takes an archive and a name"),
                     {QStringLiteral("o")}});
    // A maximum of -1 leaves the count open: one folder is required and zones may follow without
    // limit.
    line.addCommand({QStringLiteral("scan"),
                     QStringLiteral("DIR [ZONE...] [--all]"),
                     QStringLiteral("      Scans.\n"),
                     1,
                     -1,
                     QStringLiteral("'scan' takes a folder"),
                     {QStringLiteral("all")}});
}

TEST(CommandLineCommandsTest, ACommandTakesItsArgumentsItsOptionsAndTheSharedOnes)
{
    // Null strings stand for options that are not given. The second case puts a shared option
    // before the command and gives -o a value that looks like an option itself. The third mixes
    // options between the arguments, keeps a lone dash as an argument and keeps the spaces around
    // a value.
    const struct
    {
        QStringList arguments;
        QString command;
        QStringList commandArguments;
        QString output;
        QString limit;
    } cases[] = {
        {{"get", "a", "b"}, "get", {"a", "b"}, QString(), QString()},
        {{"--limit", "2G", "get", "a", "-o", "-x", "b"}, "get", {"a", "b"}, "-x", "2G"},
        {{"scan", "d", "z1", "--all", "z2", "-", "--limit", " 1K "},
         "scan",
         {"d", "z1", "z2", "-"},
         QString(),
         " 1K "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        CommandLine line(QStringLiteral("tool"), QStringLiteral("test"));
        declare(line);
        ASSERT_TRUE(line.parse(QStringList{QStringLiteral("tool")} + c.arguments))
            << line.error().toStdString();
        ASSERT_TRUE(line.command());
        EXPECT_EQ(line.command()->name, c.command);
        EXPECT_EQ(line.commandArguments(), c.commandArguments);
        EXPECT_EQ(line.isSet(QStringLiteral("o")), !c.output.isNull());
        EXPECT_EQ(line.value(QStringLiteral("o")), c.output);
        EXPECT_EQ(line.value(QStringLiteral("limit")), c.limit);
        // Of these cases only the scan one passes --all, so the command's name is enough to tell
        // what to expect.
        EXPECT_EQ(line.isSet(QStringLiteral("all")), c.command == QLatin1String("scan"));
    }
}

TEST(CommandLineCommandsTest, EachFaultIsOneLineWithTheWayToTheHelp)
{
    // An option alone does not replace the command, so --all by itself reports the missing command
    // and not the option's owner. An empty value counts as no value. A long name needs two dashes
    // and a short one needs one, which makes -all and --o unknown, and -- does not end the
    // options.
    const struct
    {
        QStringList arguments;
        QString problem;
    } cases[] = {
        {{}, "no command given"},
        {{"--all"}, "no command given"},
        {{"put", "a"}, "unknown command 'put'"},
        {{"get", "a"}, "'get' takes an archive and a name"},
        {{"get", "a", "b", "c"}, "'get' takes an archive and a name"},
        {{"scan"}, "'scan' takes a folder"},
        {{"get", "a", "b", "--all"}, "option '--all' belongs to the command 'scan'"},
        {{"scan", "d", "-o", "x"}, "option '-o' belongs to the command 'get'"},
        {{"get", "a", "b", "-o"}, "option '-o' needs a file name"},
        {{"get", "a", "b", "-o", ""}, "option '-o' needs a file name"},
        {{"--limit"}, "option '--limit' needs a size"},
        {{"get", "a", "b", "--verbose"}, "unknown option '--verbose'"},
        {{"get", "a", "b", "-all"}, "unknown option '-all'"},
        {{"get", "a", "b", "--o", "x"}, "unknown option '--o'"},
        {{"get", "--", "a", "b"}, "unknown option '--'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        CommandLine line(QStringLiteral("tool"), QStringLiteral("test"));
        declare(line);
        EXPECT_FALSE(line.parse(QStringList{QStringLiteral("tool")} + c.arguments));
        EXPECT_EQ(line.exitCode(), CommandLine::EXIT_USAGE);
        EXPECT_EQ(line.output(), QString());
        // The whole text is compared, so a second line or a missing newline fails as well.
        EXPECT_EQ(line.error(), "tool: " + c.problem + " (see 'tool --help')\n");
        // No command is left chosen after a fault, even when its name was recognised, as with get
        // and a single argument.
        EXPECT_EQ(line.command(), nullptr);
    }

    // A value the program itself refuses reads the same.
    CommandLine line(QStringLiteral("tool"), QStringLiteral("test"));
    declare(line);
    // parse accepts lots because it does not judge what a value means. The program does that
    // afterwards and reports through failValue, which reuses the phrase declared with the option.
    ASSERT_TRUE(line.parse({"tool", "--limit", "lots", "scan", "d"}));
    EXPECT_FALSE(line.failValue(QStringLiteral("limit")));
    EXPECT_EQ(line.error(),
              QStringLiteral("tool: option '--limit' needs a size (see 'tool --help')\n"));

    // A program without commands keeps its two lines.
    CommandLine plain(QStringLiteral("viewer"), QStringLiteral("test"));
    EXPECT_FALSE(plain.fail(QStringLiteral("bad")));
    EXPECT_EQ(plain.error(), QStringLiteral("viewer: bad\nTry 'viewer --help' for the options.\n"));
}

TEST(CommandLineCommandsTest, HelpAndVersionWinWhereverTheyStand)
{
    CommandLine line(QStringLiteral("tool"), QStringLiteral("test"));
    declare(line);
    // commandHelp builds a command's part of the help from its declaration, so the usage line and
    // the description need not be written twice. An unknown command gives an empty text, as
    // checked below.
    line.setHelpText(QStringLiteral("Usage: tool COMMAND\n") +
                     line.commandHelp(QStringLiteral("get")));
    EXPECT_EQ(line.commandHelp(QStringLiteral("get")),
              QStringLiteral("  get ARCHIVE NAME [-o FILE]\n      Gets.\n"));
    EXPECT_EQ(line.commandHelp(QStringLiteral("put")), QString());
    // One CommandLine serves all three lists, so a parse must replace the output of the one before
    // it. The second list lacks the arguments of get, yet help is shown and no fault is reported.
    for (const QStringList &arguments :
         {QStringList{"tool", "--help"}, QStringList{"tool", "get", "-h"},
          QStringList{"tool", "scan", "d", "-o", "x", "--help"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        // False means only that the program should not go on. The exit code 0 and the empty error
        // tell this from a fault.
        EXPECT_FALSE(line.parse(arguments));
        EXPECT_EQ(line.exitCode(), 0);
        EXPECT_EQ(
            line.output(),
            QStringLiteral("Usage: tool COMMAND\n  get ARCHIVE NAME [-o FILE]\n      Gets.\n"));
        EXPECT_EQ(line.error(), QString());
    }
    // This line would also be a fault for its missing arguments, but the version wins in the same
    // way.
    EXPECT_FALSE(line.parse({"tool", "get", "--version"}));
    EXPECT_EQ(line.exitCode(), 0);
    EXPECT_EQ(line.output(), "tool " + CommandLine::version() + "\n");
}

} // namespace
