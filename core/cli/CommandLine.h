#ifndef TARVANE_CORE_CLI_COMMANDLINE_H
#define TARVANE_CORE_CLI_COMMANDLINE_H

#include <QCommandLineParser>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// What every program's command line shares: --help and --version print their text and end the
// program; an unknown option, a stray argument or a bad value prints one line naming it and
// the usage, and ends the program with exit code 2. Parsing prints nothing itself, so a test
// can read the texts; print() writes them out.
class CommandLine
{
public:
    static constexpr int EXIT_USAGE = 2;

    // program names the program in the texts; description is one line on what it does.
    CommandLine(const QString &program, const QString &description);

    QCommandLineParser &parser() { return m_parser; }
    void addOption(const QCommandLineOption &option);
    void addOptions(const QList<QCommandLineOption> &options);
    // Arguments after the options; without any, a positional argument is a usage error.
    void addPositional(const QString &name, const QString &description, const QString &syntax);

    // arguments[0] is the program. False when the program ends here, with exitCode().
    bool parse(const QStringList &arguments);
    // For a bad value the program itself finds: records the problem; always false.
    bool fail(const QString &problem);

    int exitCode() const { return m_exitCode; }
    // For standard output (help, version) and standard error (problems).
    QString output() const { return m_output; }
    QString error() const { return m_error; }
    void print() const;

    // The value of a set option, trimmed; empty when not set.
    QString value(const QString &option) const;
    bool isSet(const QString &option) const { return m_parser.isSet(option); }

    static QString version();
    static QStringList arguments(int argc, char **argv);
    // "WxH" with both sides from 1 to 16384.
    static bool parseSize(const QString &text, QSize *size);

private:
    QString helpText() const;

    QString m_program;
    QString m_description;
    QString m_positionalSyntax;
    QString m_positionalHelp;
    QList<QCommandLineOption> m_options;
    QCommandLineParser m_parser;
    bool m_positional = false;
    int m_exitCode = 0;
    QString m_output;
    QString m_error;
};

#endif
