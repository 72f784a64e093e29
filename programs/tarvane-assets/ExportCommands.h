#ifndef TARVANE_PROGRAMS_TARVANE_ASSETS_EXPORTCOMMANDS_H
#define TARVANE_PROGRAMS_TARVANE_ASSETS_EXPORTCOMMANDS_H

#include "export/GltfZoneExporter.h"

#include <QString>
#include <QStringList>

class QIODevice;

// The export commands of tarvane-assets: export-zone, export-character and export-textures.
// A summary line goes to out; every failure is one line on err and a non-zero exit code.
class ExportCommands
{
public:
    ExportCommands(QIODevice *out, QIODevice *err);

    static bool handles(const QString &command);
    static QString helpText();

    // The arguments after the program name, the command first.
    int run(const QStringList &arguments);

private:
    int exportZone(const QStringList &operands, const QString &outputPath,
                   const GltfZoneExporter::Options &options);
    int exportCharacter(const QStringList &operands, const QString &outputPath, int skin);
    int exportTextures(const QStringList &operands);

    // Shows the share done on a terminal; never cancels.
    bool progress(int done, int total);
    int usage(const QString &problem);
    int fail(const QString &problem);
    void report(const QString &problem);
    void write(const QString &text);

    QIODevice *m_out;
    QIODevice *m_err;
    bool m_terminal;
    int m_shown = -1;
};

#endif
