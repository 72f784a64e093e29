#ifndef TARVANE_PROGRAMS_TARVANE_ASSETS_EXPORTCOMMANDS_H
#define TARVANE_PROGRAMS_TARVANE_ASSETS_EXPORTCOMMANDS_H

#include <QString>
#include <QStringList>

class CommandLine;
class CommandOutput;

// The export commands of tarvane-assets: export-zone, export-character and export-textures.
// A summary line goes to the output; every failure is one line and a non-zero exit code.
class ExportCommands
{
public:
    ExportCommands(CommandOutput &output, CommandLine &line);

    // The commands and their options.
    static void declare(CommandLine &line);
    // Their part of the help, after the other commands'.
    static QString helpText(const CommandLine &line);

    // The command that the line parsed to.
    int run();

private:
    int exportZone(const QStringList &operands, const QString &outputPath);
    int exportCharacter(const QStringList &operands, const QString &outputPath, int skin);
    int exportTextures(const QStringList &operands);
    int usage(const QString &problem);

    CommandOutput &m_output;
    CommandLine &m_line;
};

#endif
