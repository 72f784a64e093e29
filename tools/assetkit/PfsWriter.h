#ifndef TARVANE_TOOLS_ASSETKIT_PFSWRITER_H
#define TARVANE_TOOLS_ASSETKIT_PFSWRITER_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

// Builds a .s3d archive from an in-memory description, for tests, fuzz
// corpora and benchmarks. Layout of what it writes:
//
//   header        directory offset, "PFS ", version (12 bytes)
//   file data     one run of zlib blocks per file, in the order added, from
//                 offset 12 on; an empty file has no block at all
//   name list     as a run of zlib blocks, after all file data
//   directory     count, then crc/offset/size per entry, then 8 zero bytes
//
// The name list holds the files' names in the order added, then the extra
// names; since the data is stored in that order too, every file pairs with
// its own name. A file's CRC is the zlib crc32 of its Latin-1 name.
//
// The directory lists the files in the chosen order (a permutation of the
// file indices; empty means the order added) and puts the name-list entry at
// the chosen slot of the directory (clamped to its end; the default is last).
// An order that is not a permutation of the file indices yields an empty
// archive from toByteArray and a failed writeFile.
class PfsWriter
{
public:
    static constexpr quint32 NAME_LIST_CRC = 0x61580AC9;
    static constexpr quint32 DEFAULT_VERSION = 0x20000;
    static constexpr int DEFAULT_BLOCK_SIZE = 8192;

    PfsWriter();

    void addFile(const QString &name, const QByteArray &data);
    // A file of head followed by pattern repeated to size bytes in all, for files too large
    // to hold in memory: the repeated part is stored as one compressed block of a megabyte
    // or so, written as often as it takes (the last one cut to fit).
    void addRepeatedFile(const QString &name, const QByteArray &head, const QByteArray &pattern,
                         quint32 size);
    // A file whose directory entry claims size bytes, whatever its data holds.
    void addFileClaiming(const QString &name, const QByteArray &data, quint32 size);
    // A name in the list with no entry of its own.
    void addExtraName(const QString &name);

    // Uncompressed bytes per zlib block (at least 1).
    void setBlockSize(int bytes);
    void setCompressionLevel(int level);
    void setVersion(quint32 version);
    void setDirectoryOrder(const QVector<int> &order);
    // Lists the files last added first, however many are added.
    void setReverseDirectory();
    void setNameListSlot(int slot);
    void setNameListEntry(bool present);
    // Stores these bytes as the name list's contents instead of the names,
    // to build damaged archives.
    void setRawNameList(const QByteArray &contents);

    QByteArray toByteArray() const;
    bool writeFile(const QString &path) const;

    // The stored form of data: blocks of C, U and a zlib stream each.
    QByteArray encodeBlocks(const QByteArray &data) const;

private:
    struct File
    {
        QString name;
        QByteArray data;
        QByteArray pattern;
        // The size the directory gives; the data's own when negative.
        qint64 size = -1;
    };

    QByteArray encodeFile(const File &file) const;

    bool validOrder() const;

    QList<File> m_files;
    QList<QString> m_extraNames;
    int m_blockSize;
    int m_level;
    quint32 m_version;
    QVector<int> m_order;
    bool m_reverse;
    int m_nameListSlot;
    bool m_nameListEntry;
    bool m_rawNames;
    QByteArray m_rawNameList;
};

#endif
