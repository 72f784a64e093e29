#ifndef TARVANE_PROGRAMS_TARVANE_ASSETS_ARCHIVEEXTRACTOR_H
#define TARVANE_PROGRAMS_TARVANE_ASSETS_ARCHIVEEXTRACTOR_H

#include <QString>
#include <QStringList>

class PFSArchive;

// Writes every file of an archive below a folder, each through a temporary file that replaces
// the old one only when complete. A name that would land outside it, or go through a symbolic
// link that is already there, is refused and the others still go on.
class ArchiveExtractor
{
public:
    explicit ArchiveExtractor(PFSArchive *archive) : m_archive(archive) {}

    // False when any name was refused or any file could not be written; problems() says why.
    bool extractAll(const QString &dir);
    // One line per refused name or failed file.
    const QStringList &problems() const { return m_problems; }
    int written() const { return m_written; }

private:
    PFSArchive *m_archive;
    QStringList m_problems;
    int m_written = 0;
};

#endif
