#include "core/pfs/PFSArchive.h"

#include "core/stream/LoadBudget.h"
#include "core/stream/LoadMessages.h"
#include "core/stream/StreamReader.h"

#include <QFile>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

const unsigned int HEADER_SIZE = 12;
const unsigned int ENTRY_SIZE = 12;
// The bytes after the entries: four bytes and a number, not interpreted.
const unsigned int DIRECTORY_TRAILER = 8;
const unsigned int BLOCK_HEADER = 8;

// Deflate cannot expand data by more than about 1032:1; anything claiming more
// than that of the bytes stored after its offset is not worth allocating for.
const quint64 MAX_INFLATE_RATIO = 1032;
const quint64 INFLATE_SLACK = 1024;

// The largest array a QByteArray can hold, with room for its header.
const quint64 MAX_ARRAY_SIZE = 0x7FFFFFFFu - 64;

// Most the file is asked for at once while reading blocks.
const quint32 READ_AHEAD = 256 * 1024;

quint64 inflateBound(quint64 stored)
{
    return stored * MAX_INFLATE_RATIO + INFLATE_SLACK;
}

// Inflates one block with zlib, the way blocks were always inflated, and
// returns the end of what it wrote. Only blocks that libdeflate refused come
// here: zlib tells how far such a block gets, and whether it is good after all.
unsigned char *inflateWithZlib(const char *packed, quint32 packedLength, unsigned char *output,
                               quint32 room, quint32 blockSize, bool *complete)
{
    *complete = false;
    z_stream inflater = {};
    if (inflateInit(&inflater) != Z_OK) {
        return output;
    }
    inflater.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed));
    inflater.avail_in = packedLength;
    inflater.next_out = output;
    inflater.avail_out = room;
    const int status = inflate(&inflater, Z_FINISH);
    *complete = status == Z_STREAM_END && inflater.total_out == blockSize;
    unsigned char *written = inflater.next_out;
    inflateEnd(&inflater);
    return written;
}

} // namespace

PFSArchive::PFSArchive(QString path, QString *error)
    : m_file(nullptr), m_fileSize(0), m_decompressor(nullptr), m_windowBegin(0), m_windowEnd(0)
{
    if (!error) {
        openArchive(path);
        return;
    }
    LoadMessages messages(LoadMessages::Hold);
    openArchive(path);
    *error = messages.text();
}

PFSArchive::~PFSArchive()
{
    close();
}

bool PFSArchive::isOpen() const
{
    return m_file && m_file->isOpen();
}

void PFSArchive::close()
{
    if (m_decompressor) {
        libdeflate_free_decompressor(m_decompressor);
        m_decompressor = nullptr;
    }
    std::vector<char>().swap(m_window);
    m_windowBegin = m_windowEnd = 0;
    if (m_file) {
        m_file->close();
        delete m_file;
        m_file = nullptr;
    }
}

QByteArray PFSArchive::unpackFile(QString name)
{
    if (!isOpen()) {
        return QByteArray();
    }
    QMap<QString, PFSEntry>::const_iterator it = m_index.constFind(name);
    if (it == m_index.constEnd()) {
        return QByteArray();
    }
    if (m_unbacked.contains(name) || !withinOwnBound(it.value())) {
        LoadMessages::write(QStringLiteral("%1: entry '%2' asks for %3 bytes, more than what is "
                                           "left of the archive's %4 stored bytes can hold")
                                .arg(m_path, name)
                                .arg(it.value().size)
                                .arg(m_fileSize));
        return QByteArray();
    }
    if (!LoadBudget::instance().claim(LoadBudget::ArchiveEntries, it.value().size, m_fileSize,
                                      m_path, QStringLiteral("entry '%1'").arg(name))) {
        return QByteArray();
    }
    return unpackFileEntry(it.value());
}

bool PFSArchive::findEntry(const QString &name, PFSEntry *entry) const
{
    QMap<QString, PFSEntry>::const_iterator it = m_index.constFind(name);
    if (it == m_index.constEnd()) {
        return false;
    }
    if (entry) {
        *entry = it.value();
    }
    return true;
}

void PFSArchive::openArchive(QString path)
{
    m_path = path;
    m_file = new QFile(path);
    // Unbuffered: the archive is read in large pieces into memory of its own.
    if (!m_file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        delete m_file;
        m_file = nullptr;
        return;
    }
    m_fileSize = quint64(qMax<qint64>(0, m_file->size()));

    const QByteArray header = m_file->read(HEADER_SIZE);
    StreamReader headerReader(header.constData(), unsigned(header.size()));
    quint32 directoryOffset = 0;
    quint8 magic[4] = {0, 0, 0, 0};
    quint32 version = 0;
    // A header cut short is no archive either; its magic stays zero.
    if (!headerReader.unpackFields("IbbbbI", &directoryOffset, &magic[0], &magic[1], &magic[2],
                                   &magic[3], &version)) {
        magic[0] = 0;
    }
    if (magic[0] != 'P' || magic[1] != 'F' || magic[2] != 'S' || magic[3] != ' ') {
        LoadMessages::write(QStringLiteral("The file '%1' is not a PFS archive").arg(path));
        close();
        return;
    }

    PFSEntry nameListEntry = {0, 0, 0};
    QList<PFSEntry> fileEntries;
    if (!m_file->seek(directoryOffset) || !readEntries(&nameListEntry, &fileEntries)) {
        LoadMessages::write(QStringLiteral("The archive '%1': could not read entries").arg(path));
        close();
        return;
    }

    // One past its own bound unpacks to nothing anyway, without a word.
    const bool claimed =
        !withinOwnBound(nameListEntry) ||
        LoadBudget::instance().claim(LoadBudget::ArchiveEntries, nameListEntry.size, m_fileSize,
                                     path, QStringLiteral("the name list"));
    const QByteArray nameList = claimed ? unpackFileEntry(nameListEntry) : QByteArray();
    StreamReader nameReader(nameList.constData(), unsigned(nameList.size()));
    if (!unpackFileList(nameReader, &m_files)) {
        LoadMessages::write(
            QStringLiteral("The archive '%1': could not read the file name list").arg(path));
        close();
        return;
    }

    std::stable_sort(fileEntries.begin(), fileEntries.end(),
                     [](const PFSEntry &a, const PFSEntry &b) { return a.offset < b.offset; });
    const int paired = qMin(fileEntries.size(), m_files.size());
    for (int i = 0; i < paired; ++i) {
        m_index.insert(m_files.at(i), fileEntries.at(i));
    }
    boundIndex(nameListEntry.size);
    if (!m_unbacked.isEmpty()) {
        LoadMessages::write(QStringLiteral("The archive '%1' claims more than its size can hold; "
                                           "%2 of its files are not unpacked")
                                .arg(path)
                                .arg(m_unbacked.size()));
    }
}

// The directory is read into memory in one piece and taken apart there; the
// bytes after the entries are read along and not interpreted.
bool PFSArchive::readEntries(PFSEntry *nameListEntry, QList<PFSEntry> *fileEntries)
{
    const QByteArray countBytes = m_file->read(4);
    StreamReader countReader(countBytes.constData(), unsigned(countBytes.size()));
    quint32 count = 0;
    if (!countReader.unpackFields("I", &count) || count == 0) {
        return false;
    }
    const qint64 available = m_file->size() - m_file->pos();
    if (available < 0 || count > static_cast<quint64>(available) / ENTRY_SIZE) {
        return false;
    }
    const quint64 wanted =
        qMin<quint64>(quint64(count) * ENTRY_SIZE + DIRECTORY_TRAILER, quint64(available));
    const QByteArray directory = m_file->read(qint64(wanted));
    StreamReader reader(directory.constData(), unsigned(directory.size()));
    fileEntries->reserve(static_cast<int>(count));
    bool haveNameList = false;
    for (quint32 i = 0; i < count; ++i) {
        PFSEntry entry;
        if (!reader.unpackStruct("III", &entry)) {
            return false;
        }
        if (entry.crc == DIRECTORY_CRC) {
            *nameListEntry = entry;
            haveNameList = true;
        } else {
            fileEntries->append(entry);
        }
    }
    return haveNameList;
}

bool PFSArchive::unpackFileList(StreamReader &reader, QList<QString> *names)
{
    quint32 count = 0;
    if (!reader.unpackFields("I", &count)) {
        return false;
    }
    // Every name takes at least its 4-byte length.
    if (count > reader.left() / 4) {
        return false;
    }
    names->reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        QString name;
        if (!reader.unpackFields("I", &length) || !reader.readString(length, &name)) {
            return false;
        }
        names->append(name);
    }
    return true;
}

// The entries of the index share one bound of what the archive could inflate
// to, after the name list. Smaller claims are served first, so an entry that
// claims far more than it holds cannot starve the honest ones; those past the
// bound are marked and unpack to nothing, as an entry past its own bound does.
// Entries already past their own bound produce nothing and are not counted.
void PFSArchive::boundIndex(quint64 unpacked)
{
    QVector<std::pair<PFSEntry, QString>> entries;
    entries.reserve(m_index.size());
    for (QMap<QString, PFSEntry>::const_iterator it = m_index.constBegin();
         it != m_index.constEnd(); ++it) {
        if (withinOwnBound(it.value())) {
            entries.append(std::make_pair(it.value(), it.key()));
        }
    }
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const std::pair<PFSEntry, QString> &a, const std::pair<PFSEntry, QString> &b) {
            return a.first.size != b.first.size ? a.first.size < b.first.size
                                                : a.first.offset < b.first.offset;
        });
    const quint64 bound = inflateBound(m_fileSize);
    for (const std::pair<PFSEntry, QString> &entry : entries) {
        unpacked += entry.first.size;
        if (unpacked > bound) {
            m_unbacked.insert(entry.second);
        }
    }
}

bool PFSArchive::withinOwnBound(const PFSEntry &entry) const
{
    const quint64 stored = entry.offset < m_fileSize ? m_fileSize - entry.offset : 0;
    return entry.size <= MAX_ARRAY_SIZE && entry.size <= inflateBound(stored);
}

bool PFSArchive::fillWindow(quint32 count, quint32 readAhead)
{
    const quint32 held = m_windowEnd - m_windowBegin;
    if (held >= count) {
        return true;
    }
    if (held > 0 && m_windowBegin > 0) {
        std::memmove(m_window.data(), m_window.data() + m_windowBegin, held);
    }
    m_windowBegin = 0;
    m_windowEnd = held;
    const size_t wanted = qMax<size_t>(count, readAhead);
    if (m_window.size() < wanted) {
        m_window.resize(wanted);
    }
    while (m_windowEnd < count) {
        const qint64 got =
            m_file->read(m_window.data() + m_windowEnd, qint64(m_window.size() - m_windowEnd));
        if (got <= 0) {
            return false;
        }
        m_windowEnd += quint32(got);
    }
    return true;
}

QByteArray PFSArchive::unpackFileEntry(PFSEntry entry)
{
    if (!withinOwnBound(entry)) {
        return QByteArray();
    }
    // Uninitialised: the blocks fill it, and whatever they leave is zeroed
    // at the end, so every byte is written once.
    QByteArray result(static_cast<int>(entry.size), Qt::Uninitialized);
    unsigned char *output = reinterpret_cast<unsigned char *>(result.data());
    unsigned char *written = output;
    if (!m_decompressor) {
        m_decompressor = libdeflate_alloc_decompressor();
    }
    m_windowBegin = m_windowEnd = 0;
    if (entry.size > 0 && m_decompressor && m_file->seek(entry.offset)) {
        // A run is about as long as what it inflates to, or shorter.
        const quint32 readAhead =
            quint32(qBound<quint64>(4096, quint64(entry.size) + INFLATE_SLACK, READ_AHEAD));
        quint64 position = entry.offset;
        quint32 produced = 0;
        while (produced < entry.size) {
            if (!fillWindow(BLOCK_HEADER, readAhead)) {
                break;
            }
            StreamReader blockHeader(m_window.data() + m_windowBegin, BLOCK_HEADER);
            quint32 packedLength = 0;
            quint32 blockSize = 0;
            blockHeader.unpackFields("II", &packedLength, &blockSize);
            m_windowBegin += BLOCK_HEADER;
            position += BLOCK_HEADER;
            if (position > m_fileSize || packedLength > m_fileSize - position ||
                !fillWindow(packedLength, readAhead)) {
                break;
            }
            const char *packed = m_window.data() + m_windowBegin;
            m_windowBegin += packedLength;
            position += packedLength;
            // Each block is a whole zlib stream of known size.
            const quint32 room = qMin(blockSize, entry.size - produced);
            size_t inflated = 0;
            const libdeflate_result status = libdeflate_zlib_decompress(
                m_decompressor, packed, packedLength, output + produced, room, &inflated);
            if (status == LIBDEFLATE_SUCCESS && inflated == blockSize) {
                produced += blockSize;
                written = output + produced;
                continue;
            }
            bool complete = false;
            written = inflateWithZlib(packed, packedLength, output + produced, room, blockSize,
                                      &complete);
            if (!complete) {
                break;
            }
            produced += blockSize;
        }
    }
    // A block far larger than usual leaves no window of its size behind.
    if (m_window.size() > READ_AHEAD) {
        std::vector<char>().swap(m_window);
    }
    m_windowBegin = m_windowEnd = 0;
    std::fill(written, output + entry.size, 0);
    return result;
}
