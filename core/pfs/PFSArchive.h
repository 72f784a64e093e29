#ifndef TARVANE_CORE_PFS_PFSARCHIVE_H
#define TARVANE_CORE_PFS_PFSARCHIVE_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <vector>

class QFile;
class StreamReader;
struct libdeflate_decompressor;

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
// opening, from memory; each unpackFile reads and inflates afresh.
//
// No entry may claim more than the bytes stored after its offset could
// inflate to, and the entries together no more than the whole archive
// could: entries sharing one run of blocks cannot multiply it. Past that
// bound, taken from the smallest claim up, an entry unpacks to nothing, as
// does one that the load budget refuses; either says so in one line.
class PFSArchive
{
public:
    static constexpr quint32 DIRECTORY_CRC = 0x61580AC9;

    // With error given, the lines of what could not be read go there instead of standard
    // error: why the archive did not open, or which files it will not unpack.
    explicit PFSArchive(QString path, QString *error = nullptr);
    virtual ~PFSArchive();

    bool isOpen() const;
    const QString &path() const { return m_path; }
    // Releases the file; the names and the index stay.
    void close();

    const QList<QString> &files() const { return m_files; }

    // The directory entry that holds the file of exactly that name; false for a
    // name without an entry (a surplus name of the name list, or none at all).
    bool findEntry(const QString &name, PFSEntry *entry) const;

    // The contents of the file of exactly that name; empty when there is no
    // such name, the archive is closed, or the entry claims more bytes than
    // its stored data, or what is left of the archive's bound, could
    // possibly inflate to.
    QByteArray unpackFile(QString name);

private:
    void openArchive(QString path);
    bool readEntries(PFSEntry *nameListEntry, QList<PFSEntry> *fileEntries);
    bool unpackFileList(StreamReader &reader, QList<QString> *names);
    QByteArray unpackFileEntry(PFSEntry entry);
    void boundIndex(quint64 unpacked);
    bool withinOwnBound(const PFSEntry &entry) const;
    // Makes count bytes of the file available at m_window[m_windowBegin].
    bool fillWindow(quint32 count, quint32 readAhead);

    QString m_path;
    QFile *m_file;
    quint64 m_fileSize;
    libdeflate_decompressor *m_decompressor;
    std::vector<char> m_window;
    quint32 m_windowBegin;
    quint32 m_windowEnd;
    QList<QString> m_files;
    QMap<QString, PFSEntry> m_index;
    // Names whose entries lie past the archive's bound.
    QSet<QString> m_unbacked;
};

#endif
