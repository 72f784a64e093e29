/*
 * Collects files and settings in memory and turns them into archive bytes only when toByteArray or
 * writeFile is called, so the setters and the add methods may be called in any order before that.
 * Building runs front to back: each file is compressed onto the output while its offset is noted,
 * the name list follows, and the directory comes last from the noted entries. The directory's
 * position is known only then and is patched into the header. Building changes no member, so the
 * same writer can be built again or extended afterwards.
 */
#include "tools/assetkit/PfsWriter.h"

#include <QFile>

#include <zlib.h>

#include <climits>

namespace {

void appendLE32(QByteArray &out, quint32 value)
{
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    out.append(bytes, 4);
}

// Overwrites four bytes that must already exist in out; appendLE32 is the one that grows the
// array.
void putLE32(QByteArray &out, int pos, quint32 value)
{
    out[pos] = static_cast<char>(value);
    out[pos + 1] = static_cast<char>(value >> 8);
    out[pos + 2] = static_cast<char>(value >> 16);
    out[pos + 3] = static_cast<char>(value >> 24);
}

struct DirectoryEntry
{
    quint32 crc;
    quint32 offset;
    quint32 size;
};

} // namespace

PfsWriter::PfsWriter()
    : m_blockSize(DEFAULT_BLOCK_SIZE), m_level(Z_DEFAULT_COMPRESSION), m_version(DEFAULT_VERSION),
      m_reverse(false), m_nameListSlot(INT_MAX), m_nameListEntry(true), m_rawNames(false)
{}

void PfsWriter::addFile(const QString &name, const QByteArray &data)
{
    m_files.append(File{name, data, QByteArray(), -1});
}

// When head alone reaches size, or there is nothing to repeat, the file is stored as plain data.
// Clearing the pattern is what makes encodeFile stop after the data, and it keeps head.size() <
// size true for every file that still has a pattern.
void PfsWriter::addRepeatedFile(const QString &name, const QByteArray &head,
                                const QByteArray &pattern, quint32 size)
{
    File file{name, head, pattern, size};
    if (pattern.isEmpty() || quint32(head.size()) >= size) {
        file.data = head.left(int(size));
        file.pattern.clear();
    }
    m_files.append(file);
}

void PfsWriter::addFileClaiming(const QString &name, const QByteArray &data, quint32 size)
{
    m_files.append(File{name, data, QByteArray(), size});
}

void PfsWriter::addExtraName(const QString &name)
{
    m_extraNames.append(name);
}

void PfsWriter::setBlockSize(int bytes)
{
    m_blockSize = qMax(1, bytes);
}

void PfsWriter::setCompressionLevel(int level)
{
    m_level = level;
}

void PfsWriter::setVersion(quint32 version)
{
    m_version = version;
}

// The order is not checked here, because files may still be added; validOrder tests it at build
// time. This and setReverseDirectory cancel each other, so the last call wins.
void PfsWriter::setDirectoryOrder(const QVector<int> &order)
{
    m_order = order;
    m_reverse = false;
}

void PfsWriter::setReverseDirectory()
{
    m_order.clear();
    m_reverse = true;
}

void PfsWriter::setNameListSlot(int slot)
{
    m_nameListSlot = qMax(0, slot);
}

void PfsWriter::setNameListEntry(bool present)
{
    m_nameListEntry = present;
}

// The flag is separate from the contents so that an empty array still replaces the names.
void PfsWriter::setRawNameList(const QByteArray &contents)
{
    m_rawNames = true;
    m_rawNameList = contents;
}

bool PfsWriter::validOrder() const
{
    if (m_order.isEmpty()) {
        return true;
    }
    if (m_order.size() != m_files.size()) {
        return false;
    }
    // With the sizes equal, no index out of range and none repeated, every file must occur exactly
    // once. For three files, {2, 0, 2} fails at the second 2.
    QVector<bool> seen(m_files.size(), false);
    for (int index : m_order) {
        if (index < 0 || index >= m_files.size() || seen[index]) {
            return false;
        }
        seen[index] = true;
    }
    return true;
}

QByteArray PfsWriter::encodeBlocks(const QByteArray &data) const
{
    QByteArray out;
    for (int start = 0; start < data.size(); start += m_blockSize) {
        const int length = qMin(m_blockSize, data.size() - start);
        // packedLength goes in as the buffer's capacity and comes back as the compressed length,
        // so only that many bytes are appended below. With a block size of 8192, 20000 bytes
        // become blocks of 8192, 8192 and 3616.
        uLongf packedLength = compressBound(static_cast<uLong>(length));
        QByteArray packed(static_cast<int>(packedLength), '\0');
        compress2(reinterpret_cast<Bytef *>(packed.data()), &packedLength,
                  reinterpret_cast<const Bytef *>(data.constData() + start),
                  static_cast<uLong>(length), m_level);
        appendLE32(out, static_cast<quint32>(packedLength));
        appendLE32(out, static_cast<quint32>(length));
        out.append(packed.constData(), static_cast<int>(packedLength));
    }
    return out;
}

QByteArray PfsWriter::encodeFile(const File &file) const
{
    QByteArray out = encodeBlocks(file.data);
    if (file.pattern.isEmpty())
        return out;
    // A run holds whole patterns only, so runs placed end to end continue the pattern without a
    // break. A 3-byte pattern gives 349525 repeats, or 1048575 bytes; a pattern above a megabyte
    // is used once per run. The block size setting does not apply to these blocks.
    const int repeats = qMax(1, (1 << 20) / file.pattern.size());
    const QByteArray run = file.pattern.repeated(repeats);
    const quint64 left = quint64(file.size) - quint64(file.data.size());
    auto block = [this](const QByteArray &data) {
        uLongf packedLength = compressBound(static_cast<uLong>(data.size()));
        QByteArray packed(static_cast<int>(packedLength), '\0');
        compress2(reinterpret_cast<Bytef *>(packed.data()), &packedLength,
                  reinterpret_cast<const Bytef *>(data.constData()),
                  static_cast<uLong>(data.size()), m_level);
        QByteArray stored;
        appendLE32(stored, static_cast<quint32>(packedLength));
        appendLE32(stored, static_cast<quint32>(data.size()));
        stored.append(packed.constData(), static_cast<int>(packedLength));
        return stored;
    };
    const QByteArray whole = block(run);
    // The run is compressed once and its bytes reused. With 3000000 bytes left and a run of
    // 1048576, two whole runs are written, then a block of 902848.
    for (quint64 i = 0; i < left / quint64(run.size()); ++i)
        out.append(whole);
    if (left % quint64(run.size()) != 0)
        out.append(block(run.left(int(left % quint64(run.size())))));
    return out;
}

QByteArray PfsWriter::toByteArray() const
{
    if (!validOrder()) {
        return QByteArray();
    }
    QByteArray out;
    // Holds the place of the directory offset until it is known.
    appendLE32(out, 0);
    out.append("PFS ", 4);
    appendLE32(out, m_version);

    QVector<DirectoryEntry> fileEntries;
    for (const File &file : m_files) {
        const QByteArray name = file.name.toLatin1();
        const quint32 crc = static_cast<quint32>(
            crc32(0, reinterpret_cast<const Bytef *>(name.constData()), name.size()));
        const quint32 size = static_cast<quint32>(file.size >= 0 ? file.size : file.data.size());
        // The offset must be read before the file's blocks are appended. The size is the
        // uncompressed one, not the length of the stored blocks.
        fileEntries.append(DirectoryEntry{crc, static_cast<quint32>(out.size()), size});
        out.append(encodeFile(file));
    }

    QByteArray names;
    appendLE32(names, static_cast<quint32>(m_files.size() + m_extraNames.size()));
    auto appendName = [&names](const QString &name) {
        const QByteArray bytes = name.toLatin1();
        // The stored length counts the closing zero byte: a 5-character name is written as 6.
        appendLE32(names, static_cast<quint32>(bytes.size() + 1));
        names.append(bytes);
        names.append('\0');
    };
    for (const File &file : m_files) {
        appendName(file.name);
    }
    for (const QString &name : m_extraNames) {
        appendName(name);
    }
    if (m_rawNames) {
        names = m_rawNameList;
    }
    const DirectoryEntry nameListEntry = {NAME_LIST_CRC, static_cast<quint32>(out.size()),
                                          static_cast<quint32>(names.size())};
    out.append(encodeBlocks(names));

    QVector<DirectoryEntry> directory;
    for (int i = 0; i < m_files.size(); ++i) {
        int index = i;
        if (m_reverse) {
            index = m_files.size() - 1 - i;
        } else if (!m_order.isEmpty()) {
            index = m_order[i];
        }
        directory.append(fileEntries[index]);
    }
    if (m_nameListEntry) {
        // Done after the files are ordered, so the slot counts directory positions: with three
        // files, slot 1 puts the entry second and slot 9 puts it last.
        directory.insert(qMin(m_nameListSlot, directory.size()), nameListEntry);
    }

    // Must come before the count is appended, while the output's size is still the directory's
    // start.
    putLE32(out, 0, static_cast<quint32>(out.size()));
    appendLE32(out, static_cast<quint32>(directory.size()));
    for (const DirectoryEntry &entry : directory) {
        appendLE32(out, entry.crc);
        appendLE32(out, entry.offset);
        appendLE32(out, entry.size);
    }
    appendLE32(out, 0);
    appendLE32(out, 0);
    return out;
}

bool PfsWriter::writeFile(const QString &path) const
{
    // Built before the file is opened, so a bad order leaves an existing file untouched instead of
    // truncating it. Even an archive without files has a header, so empty bytes can only mean a
    // rejected order.
    const QByteArray bytes = toByteArray();
    if (bytes.isEmpty()) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    // QFile buffers its writes; flushing here lets a late write error show in the result.
    return file.write(bytes) == bytes.size() && file.flush();
}
