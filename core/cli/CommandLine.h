#ifndef TARVANE_CORE_CLI_COMMANDLINE_H
#define TARVANE_CORE_CLI_COMMANDLINE_H

#include <QCommandLineParser>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

// What every program's command line shares: --help and --version print their text and end the
// program; an unknown option, a stray argument or a bad value prints one line naming it and
// the usage, and ends the program with exit code 2. Parsing prints nothing itself, so a test
// can read the texts; print() writes them out.
//
// A program of commands ("PROGRAM COMMAND ARGUMENTS") declares them with addCommand: the first
// argument that is no option names the command, the others are its arguments, and an option
// that some commands list belongs to those alone (one that none lists, to every command). Its
// problems are one line each, the way to the help on the same line, since scripts read the
// lines of such a program one by one.
class CommandLine
{
public:
    static constexpr int EXIT_USAGE = 2;

    struct Command
    {
        QString name;
        // What the help shows after the name, options included: "ARCHIVE NAME [-o FILE]".
        QString syntax;
        // The help's lines under the syntax, indented.
        QString help;
        int minArguments;
        // -1 for any number.
        int maxArguments;
        // The problem when the number of arguments is outside those bounds.
        QString wrongArguments;
        // The options that belong to it, by their first name.
        QStringList options;
    };

    // program names the program in the texts; description is one line on what it does.
    CommandLine(const QString &program, const QString &description);

    QCommandLineParser &parser() { return m_parser; }
    void addOption(const QCommandLineOption &option);
    void addOptions(const QList<QCommandLineOption> &options);
    // An option with a value; needs completes "option '-o' needs ..." for a value that is
    // missing or empty, and for one that failValue() refuses.
    void addOption(const QCommandLineOption &option, const QString &needs);
    void addCommand(const Command &command);
    // The help in full, for a program whose help says more than its options do.
    void setHelpText(const QString &text) { m_helpText = text; }
    // Arguments after the options; without any, a positional argument is a usage error.
    void addPositional(const QString &name, const QString &description, const QString &syntax);

    // arguments[0] is the program. False when the program ends here, with exitCode().
    bool parse(const QStringList &arguments);
    // For a bad value the program itself finds: records the problem; always false.
    bool fail(const QString &problem);
    // A value of the option that the program cannot use; always false.
    bool failValue(const QString &option);

    int exitCode() const { return m_exitCode; }
    // For standard output (help, version) and standard error (problems).
    QString output() const { return m_output; }
    QString error() const { return m_error; }
    void print() const;

    // The value of a set option, trimmed (a command's as given); empty when not set.
    QString value(const QString &option) const;
    bool isSet(const QString &option) const;

    // After a parse that went through: the command given and its arguments.
    const Command *command() const;
    const QStringList &commandArguments() const { return m_commandArguments; }
    // The command's entry of the help: its name and syntax on one line, then its help.
    QString commandHelp(const QString &name) const;

    static QString version();
    static QStringList arguments(int argc, char **argv);
    // "WxH" with both sides from 1 to 16384.
    static bool parseSize(const QString &text, QSize *size);

private:
    QString helpText() const;
    bool parseCommand(const QStringList &arguments);
    const QCommandLineOption *findOption(const QString &argument) const;
    static QString optionText(const QString &name);

    QString m_program;
    QString m_description;
    QString m_positionalSyntax;
    QString m_positionalHelp;
    QString m_helpText;
    QList<QCommandLineOption> m_options;
    QMap<QString, QString> m_needs;
    QList<Command> m_commands;
    int m_command = -1;
    QStringList m_commandArguments;
    // The values of a program of commands, by the option's first name.
    QMap<QString, QString> m_values;
    QCommandLineParser m_parser;
    bool m_positional = false;
    int m_exitCode = 0;
    QString m_output;
    QString m_error;
};

#endif
