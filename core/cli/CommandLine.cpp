/*
 * Turns a program's arguments into either a go-ahead or a text with an exit code. Options,
 * positionals and commands are declared first; parse() then takes one of two paths:
 * QCommandLineParser does the work for a plain program, parseCommand() for one with commands,
 * which leaves m_parser unparsed. value() and isSet() read the store of the path that applies.
 * Help and problems wait in m_output and m_error until print() writes them.
 */
#include "core/cli/CommandLine.h"

#include <QRegularExpression>

#include <algorithm>

#include <cstdio>

namespace {

// Largest side parseSize() accepts, itself included; its pattern reads five digits at most, so a
// larger limit than 99999 would have no effect.
const int MAX_SIDE = 16384;

} // namespace

CommandLine::CommandLine(const QString &program, const QString &description)
    : m_program(program), m_description(description)
{
    // "h" has to stay the first name: parseCommand() recognises help by it, while parse() asks for
    // "help".
    addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this text.")});
    addOption({QStringLiteral("version"), QStringLiteral("Shows the program's version.")});
}

void CommandLine::addOption(const QCommandLineOption &option)
{
    // Kept twice because the parser does not hand its options back, and helpText() and
    // findOption() walk them in the order they were added.
    m_parser.addOption(option);
    m_options.append(option);
}

void CommandLine::addOptions(const QList<QCommandLineOption> &options)
{
    for (const QCommandLineOption &option : options)
        addOption(option);
}

void CommandLine::addOption(const QCommandLineOption &option, const QString &needs)
{
    addOption(option);
    // Keyed by the first name, the same key failValue() looks up.
    m_needs.insert(option.names().first(), needs);
}

void CommandLine::addCommand(const Command &command)
{
    m_commands.append(command);
}

void CommandLine::addPositional(const QString &name, const QString &description,
                                const QString &syntax)
{
    m_parser.addPositionalArgument(name, description, syntax);
    // The usage line shows the syntax of the last call, while the argument lines of several calls
    // add up.
    m_positionalSyntax = syntax;
    m_positionalHelp += QStringLiteral("  %1  %2\n").arg(name, description);
    m_positional = true;
}

// Written here rather than by the parser, which needs the application object for the
// program's name, and the viewers parse before they create it.
QString CommandLine::helpText() const
{
    if (!m_helpText.isEmpty())
        return m_helpText;
    // First pass: builds the left column and finds its widest entry, which must be known before
    // any line can be padded. With only the two built-in options, "  -h, --help" sets the width at
    // 12, so descriptions start after 14 characters.
    QStringList left;
    int width = 0;
    for (const QCommandLineOption &option : m_options) {
        QStringList names;
        for (const QString &name : option.names())
            names.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
        QString text = QStringLiteral("  ") + names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            text += QLatin1Char(' ') + option.valueName();
        width = std::max(width, int(text.size()));
        left.append(text);
    }
    QString help = QStringLiteral("Usage: %1 [options]").arg(m_program);
    if (!m_positionalSyntax.isEmpty())
        help += QLatin1Char(' ') + m_positionalSyntax;
    help += QStringLiteral("\n%1\n\nOptions:\n").arg(m_description);
    for (int i = 0; i < m_options.size(); i++)
        help += left[i].leftJustified(width + 2) + m_options[i].description() + QLatin1Char('\n');
    if (!m_positionalHelp.isEmpty())
        help += QStringLiteral("\nArguments:\n") + m_positionalHelp;
    return help;
}

QString CommandLine::version()
{
    return QStringLiteral(TARVANE_VERSION);
}

QStringList CommandLine::arguments(int argc, char **argv)
{
    // Works from argv alone, so no application object has to exist yet.
    QStringList list;
    for (int i = 0; i < argc; i++)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

bool CommandLine::parse(const QStringList &arguments)
{
    // Texts and exit code of an earlier parse must not leak into this one. Help and version return
    // false with the code still 0.
    m_output.clear();
    m_error.clear();
    m_exitCode = 0;
    if (!m_commands.isEmpty())
        return parseCommand(arguments);
    if (!m_parser.parse(arguments))
        return fail(m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help"))) {
        m_output = helpText();
        return false;
    }
    if (m_parser.isSet(QStringLiteral("version"))) {
        m_output = QStringLiteral("%1 %2\n").arg(m_program, version());
        return false;
    }
    // The parser accepts undeclared positionals without complaint, so they are refused here, after
    // help and version have had their turn.
    if (!m_positional && !m_parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument '%1'.")
                        .arg(m_parser.positionalArguments().first()));
    return true;
}

// Written here rather than by the parser, which knows no commands and says nothing about what
// a missing value should have been.
bool CommandLine::parseCommand(const QStringList &arguments)
{
    m_command = -1;
    m_commandArguments.clear();
    m_values.clear();
    QStringList positional;
    QStringList given;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A lone "-" counts as a positional argument, not as an option.
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() == 1) {
            positional.append(argument);
            continue;
        }
        // The whole argument must equal an option's spelling, so "--name=value" and joined short
        // options are reported as unknown.
        const QCommandLineOption *option = findOption(argument);
        if (!option)
            return fail(QStringLiteral("unknown option '%1'").arg(argument));
        const QString name = option->names().first();
        if (name == QLatin1String("h")) {
            m_output = helpText();
            return false;
        }
        if (name == QLatin1String("version")) {
            m_output = QStringLiteral("%1 %2\n").arg(m_program, version());
            return false;
        }
        QString value;
        if (!option->valueName().isEmpty()) {
            // The next argument is taken as the value even when it starts with "-"; only a missing
            // or empty one is refused.
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
                return failValue(name);
            value = arguments.at(++i);
        }
        // A repeated option keeps its last value.
        m_values.insert(name, value);
        given.append(name);
    }
    if (positional.isEmpty())
        return fail(QStringLiteral("no command given"));
    for (int i = 0; i < m_commands.size() && m_command < 0; ++i) {
        if (m_commands.at(i).name == positional.first())
            m_command = i;
    }
    if (m_command < 0)
        return fail(QStringLiteral("unknown command '%1'").arg(positional.first()));
    const Command &command = m_commands.at(m_command);
    // Checked only now because options may come before the command. An option that no command
    // lists falls through both loops and is accepted.
    for (const QString &name : given) {
        if (command.options.contains(name))
            continue;
        for (const Command &owner : m_commands) {
            if (owner.options.contains(name)) {
                m_command = -1;
                return fail(QStringLiteral("option '%1' belongs to the command '%2'")
                                .arg(optionText(name), owner.name));
            }
        }
    }
    m_commandArguments = positional.mid(1);
    const int count = m_commandArguments.size();
    if (count < command.minArguments ||
        (command.maxArguments >= 0 && count > command.maxArguments)) {
        // Makes command() return null after the failure; the reference used below points into
        // m_commands and stays valid.
        m_command = -1;
        return fail(command.wrongArguments);
    }
    return true;
}

const QCommandLineOption *CommandLine::findOption(const QString &argument) const
{
    // The pointer returned leads into m_options, so it holds only until another option is added.
    for (const QCommandLineOption &option : m_options) {
        for (const QString &name : option.names()) {
            if (argument == optionText(name))
                return &option;
        }
    }
    return nullptr;
}

QString CommandLine::optionText(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

bool CommandLine::fail(const QString &problem)
{
    // Drops any help or version text, so that print() writes the problem alone.
    m_output.clear();
    // Both texts go in with a single arg() call, so a "%1" typed by the user within the problem is
    // not replaced.
    m_error =
        m_commands.isEmpty()
            ? QStringLiteral("%1: %2\nTry '%1 --help' for the options.\n").arg(m_program, problem)
            : QStringLiteral("%1: %2 (see '%1 --help')\n").arg(m_program, problem);
    m_exitCode = EXIT_USAGE;
    return false;
}

bool CommandLine::failValue(const QString &option)
{
    return fail(
        QStringLiteral("option '%1' needs %2").arg(optionText(option), m_needs.value(option)));
}

const CommandLine::Command *CommandLine::command() const
{
    return m_command >= 0 ? &m_commands.at(m_command) : nullptr;
}

QString CommandLine::commandHelp(const QString &name) const
{
    for (const Command &command : m_commands) {
        if (command.name == name)
            return QStringLiteral("  %1 %2\n").arg(name, command.syntax) + command.help;
    }
    return QString();
}

void CommandLine::print() const
{
    if (!m_output.isEmpty()) {
        std::fputs(m_output.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    }
    if (!m_error.isEmpty())
        std::fputs(m_error.toLocal8Bit().constData(), stderr);
}

QString CommandLine::value(const QString &option) const
{
    // Commands' values are stored under the first name only, so an alias finds nothing here. On
    // the parser's path an unset option gives an empty text, even if it declares a default.
    if (!m_commands.isEmpty())
        return m_values.value(option);
    return m_parser.isSet(option) ? m_parser.value(option).trimmed() : QString();
}

bool CommandLine::isSet(const QString &option) const
{
    return m_commands.isEmpty() ? m_parser.isSet(option) : m_values.contains(option);
}

bool CommandLine::parseSize(const QString &text, QSize *size)
{
    // Five digits at most keep toInt() from overflowing. "1024x768" passes, "16385x10" matches but
    // fails the range check below, and size is written only on success.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    const int width = match.captured(1).toInt();
    const int height = match.captured(2).toInt();
    if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE)
        return false;
    *size = QSize(width, height);
    return true;
}
