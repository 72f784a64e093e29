#ifndef TARVANE_PROGRAMS_TARVANE_ASSETS_ASSETTOOL_H
#define TARVANE_PROGRAMS_TARVANE_ASSETS_ASSETTOOL_H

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
    static const int RESULT_OK = 0;
    static const int RESULT_FAILURE = 1;
    static const int RESULT_USAGE = 2;

    AssetTool(QIODevice *out, QIODevice *err);

    // The arguments after the program name.
    int run(const QStringList &arguments);

private:
    int list(const QStringList &operands);
    int extract(const QStringList &operands, const QString &outputPath);
    int wld(const QStringList &operands, bool listFragments);
    int extractAll(const QStringList &operands);
    int help();

    // Opens an archive, or reports why not and returns null.
    PFSArchive *openArchive(const QString &path);
    // Loads SOURCE (a .wld path or ARCHIVE:NAME), or reports why not.
    WLDData *loadWld(const QString &source);

    int usage(const QString &problem);
    int fail(const QString &problem);
    void report(const QString &problem);
    void write(const QString &text);

    QIODevice *m_out;
    QIODevice *m_err;
};

#endif
