/*
 * Wraps Qt's command line parser so that programs share their help, version and error handling.
 * Options and positional arguments are declared first; parse() then checks the arguments and
 * leaves its text and exit code in members, which print() and exitCode() hand on. After a false
 * result the exit code is 0 for help or version and 2 for an error. A program's own checks report
 * through fail() in the same form.
 */
#include "core/cli/CommandLine.h"

#include <QRegularExpression>

#include <algorithm>

#include <cstdio>

namespace {

const int MAX_SIDE = 16384;

} // namespace

CommandLine::CommandLine(const QString &program, const QString &description)
    : m_program(program), m_description(description)
{
    addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this text.")});
    addOption({QStringLiteral("version"), QStringLiteral("Shows the program's version.")});
}

void CommandLine::addOption(const QCommandLineOption &option)
{
    m_parser.addOption(option);
    // helpText() lists the options from here, so one added through parser() directly would work
    // but be missing from the help.
    m_options.append(option);
}

void CommandLine::addOptions(const QList<QCommandLineOption> &options)
{
    for (const QCommandLineOption &option : options)
        addOption(option);
}

void CommandLine::addPositional(const QString &name, const QString &description,
                                const QString &syntax)
{
    m_parser.addPositionalArgument(name, description, syntax);
    // Each call replaces the syntax in the usage line but adds a line to the argument help.
    m_positionalSyntax = syntax;
    m_positionalHelp += QStringLiteral("  %1  %2\n").arg(name, description);
    m_positional = true;
}

// Written here rather than by the parser, which needs the application object for the
// program's name, and the viewers parse before they create it.
QString CommandLine::helpText() const
{
    QStringList left;
    int width = 0;
    for (const QCommandLineOption &option : m_options) {
        QStringList names;
        for (const QString &name : option.names())
            names.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
        QString text = QStringLiteral("  ") + names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            text += QLatin1Char(' ') + option.valueName();
        // The widest entry must be known before any line is written, so that the descriptions
        // start in one column.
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
    QStringList list;
    for (int i = 0; i < argc; i++)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

bool CommandLine::parse(const QStringList &arguments)
{
    // Results of an earlier call must not show up in this one.
    m_output.clear();
    m_error.clear();
    m_exitCode = 0;
    // QCommandLineParser::parse() only returns its errors, whereas process() would print them and
    // exit.
    if (!m_parser.parse(arguments))
        return fail(m_parser.errorText());
    // Help comes before the version and the check for stray arguments, so it wins over both, but
    // an unknown option has already failed above.
    if (m_parser.isSet(QStringLiteral("help"))) {
        m_output = helpText();
        return false;
    }
    if (m_parser.isSet(QStringLiteral("version"))) {
        m_output = QStringLiteral("%1 %2\n").arg(m_program, version());
        return false;
    }
    if (!m_positional && !m_parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument '%1'.")
                        .arg(m_parser.positionalArguments().first()));
    return true;
}

bool CommandLine::fail(const QString &problem)
{
    m_output.clear();
    // Both texts go into one arg() call, so a "%1" that the user typed and the problem quotes is
    // not replaced.
    m_error = QStringLiteral("%1: %2\nTry '%1 --help' for the options.\n").arg(m_program, problem);
    m_exitCode = EXIT_USAGE;
    return false;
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
    // An unset option gives an empty string even if it has a default, which the parser's value()
    // would return.
    return m_parser.isSet(option) ? m_parser.value(option).trimmed() : QString();
}

bool CommandLine::parseSize(const QString &text, QSize *size)
{
    // Five digits at most keep toInt() from overflowing; "99999x10" matches here and is turned
    // away by the range check below.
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
