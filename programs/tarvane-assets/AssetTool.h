#ifndef TARVANE_PROGRAMS_TARVANE_ASSETS_ASSETTOOL_H
#define TARVANE_PROGRAMS_TARVANE_ASSETS_ASSETTOOL_H

#include "core/cli/CommandLine.h"
#include "programs/tarvane-assets/CommandOutput.h"

#include <QString>
#include <QStringList>

class PFSArchive;
class QIODevice;
class WLDData;

// The commands of tarvane-assets. Results go to out; every failure is one
// line on err and a non-zero exit code.
class AssetTool
{
public:
    static const int RESULT_OK = CommandOutput::RESULT_OK;
    static const int RESULT_FAILURE = CommandOutput::RESULT_FAILURE;
    static const int RESULT_USAGE = CommandOutput::RESULT_USAGE;

    AssetTool(QIODevice *out, QIODevice *err);

    // The arguments after the program name.
    int run(const QStringList &arguments);

    // The command that the arguments after the program name give; empty when they do not
    // parse.
    static QString commandOf(const QStringList &arguments);

private:
    static void declare(CommandLine &line);

    int list(const QStringList &operands);
    int extract(const QStringList &operands);
    int wld(const QStringList &operands);
    int extractAll(const QStringList &operands);
    int check(const QStringList &operands);

    // Opens an archive, or reports why not and returns null.
    PFSArchive *openArchive(const QString &path);
    // Loads SOURCE (a .wld path or ARCHIVE:NAME), or reports why not.
    WLDData *loadWld(const QString &source);

    CommandOutput m_output;
    CommandLine m_line;
};

#endif
