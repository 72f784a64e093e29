#ifndef TARVANE_CORE_PFS_PFSARCHIVE_H
#define TARVANE_CORE_PFS_PFSARCHIVE_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

class QFile;
class StreamReader;

// One directory entry of an archive.
struct PFSEntry
{
    quint32 crc;
    quint32 offset;
    quint32 size;
};

// An opened .s3d archive: a flat directory of files stored as runs of zlib
// blocks, plus one hidden entry holding the file names. Names pair with file
// entries by ascending data offset. The directory and names are read once at
// opening; each unpackFile seeks and inflates afresh.
class PFSArchive
{
public:
    static constexpr quint32 DIRECTORY_CRC = 0x61580AC9;

    explicit PFSArchive(QString path);
    virtual ~PFSArchive();

    bool isOpen() const;
    // Releases the file; the names and the index stay.
    void close();

    const QList<QString> &files() const { return m_files; }

    // The directory entry that holds the file of exactly that name; false for a
    // name without an entry (a surplus name of the name list, or none at all).
    bool findEntry(const QString &name, PFSEntry *entry) const;

    // The contents of the file of exactly that name; empty when there is no
    // such name, the archive is closed, or the entry claims more bytes than
    // its stored data could possibly inflate to, or than the whole archive
    // could once the entries before it (by offset) are counted.
    QByteArray unpackFile(QString name);

private:
    void openArchive(QString path);
    bool readEntries(PFSEntry *nameListEntry, QList<PFSEntry> *fileEntries);
    bool unpackFileList(StreamReader &reader, QList<QString> *names);
    QByteArray unpackFileEntry(PFSEntry entry);

    QFile *m_file;
    StreamReader *m_reader;
    QList<QString> m_files;
    QMap<QString, PFSEntry> m_index;
    // Names whose entry comes after the others have claimed all the archive's size allows.
    QSet<QString> m_overBudget;
};

#endif
