#include "core/pfs/PFSArchive.h"

#include "core/stream/StreamReader.h"

#include <QBuffer>
#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const unsigned int ENTRY_SIZE = 12;

// Deflate cannot expand data by more than about 1032:1; anything claiming more
// than that of the bytes stored after its offset is not worth allocating for.
const quint64 MAX_INFLATE_RATIO = 1032;
const quint64 INFLATE_SLACK = 1024;

// The largest array a QByteArray can hold, with room for its header.
const quint64 MAX_ARRAY_SIZE = 0x7FFFFFFFu - 64;

bool fitsItsStoredBytes(const PFSEntry &entry, quint64 fileSize)
{
    const quint64 stored = entry.offset < fileSize ? fileSize - entry.offset : 0;
    return entry.size <= MAX_ARRAY_SIZE && entry.size <= stored * MAX_INFLATE_RATIO + INFLATE_SLACK;
}

} // namespace

PFSArchive::PFSArchive(QString path) : m_file(nullptr), m_reader(nullptr)
{
    openArchive(path);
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
    delete m_reader;
    m_reader = nullptr;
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
    if (it == m_index.constEnd() || m_overBudget.contains(name)) {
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
    m_file = new QFile(path);
    if (!m_file->open(QIODevice::ReadOnly)) {
        delete m_file;
        m_file = nullptr;
        return;
    }
    m_reader = new StreamReader(m_file);

    quint32 directoryOffset = 0;
    quint8 magic[4] = {0, 0, 0, 0};
    quint32 version = 0;
    // A header cut short is no archive either; its magic stays zero.
    if (!m_reader->unpackFields("IbbbbI", &directoryOffset, &magic[0], &magic[1], &magic[2],
                                &magic[3], &version)) {
        magic[0] = 0;
    }
    if (magic[0] != 'P' || magic[1] != 'F' || magic[2] != 'S' || magic[3] != ' ') {
        std::fprintf(stderr, "The file '%s' is not a PFS archive", path.toLatin1().constData());
        close();
        return;
    }

    PFSEntry nameListEntry = {0, 0, 0};
    QList<PFSEntry> fileEntries;
    if (!m_file->seek(directoryOffset) || !readEntries(&nameListEntry, &fileEntries)) {
        std::fprintf(stderr, "Could not read entries");
        close();
        return;
    }

    quint8 unused[4];
    quint32 unusedNumber;
    m_reader->unpackFields("bbbbI", &unused[0], &unused[1], &unused[2], &unused[3], &unusedNumber);

    QByteArray nameList = unpackFileEntry(nameListEntry);
    QBuffer nameDevice(&nameList);
    nameDevice.open(QIODevice::ReadOnly);
    StreamReader nameReader(&nameDevice);
    if (!unpackFileList(nameReader, &m_files)) {
        std::fprintf(stderr, "Could not read file name list");
        close();
        return;
    }

    std::stable_sort(fileEntries.begin(), fileEntries.end(),
                     [](const PFSEntry &a, const PFSEntry &b) { return a.offset < b.offset; });
    const int paired = qMin(fileEntries.size(), m_files.size());
    // Entries may share stored bytes, so the bound of each entry alone does not bound the
    // archive: in offset order, they get together what deflate can make of the whole file.
    const quint64 fileSize = static_cast<quint64>(m_file->size());
    const quint64 budget =
        fileSize * MAX_INFLATE_RATIO + INFLATE_SLACK * static_cast<quint64>(paired + 1);
    quint64 claimed = 0;
    int refused = 0;
    for (int i = 0; i < paired; ++i) {
        const PFSEntry &entry = fileEntries.at(i);
        m_index.insert(m_files.at(i), entry);
        if (!fitsItsStoredBytes(entry, fileSize)) {
            continue;
        }
        claimed += entry.size;
        if (claimed > budget) {
            m_overBudget.insert(m_files.at(i));
            refused++;
        }
    }
    if (refused > 0) {
        std::fprintf(stderr,
                     "The archive '%s' claims more than its size can hold; %d of its files are "
                     "not unpacked",
                     path.toLatin1().constData(), refused);
    }
}

bool PFSArchive::readEntries(PFSEntry *nameListEntry, QList<PFSEntry> *fileEntries)
{
    quint32 count = 0;
    if (!m_reader->unpackFields("I", &count) || count == 0) {
        return false;
    }
    const qint64 available = m_file->size() - m_file->pos();
    if (available < 0 || count > static_cast<quint64>(available) / ENTRY_SIZE) {
        return false;
    }
    fileEntries->reserve(static_cast<int>(count));
    bool haveNameList = false;
    for (quint32 i = 0; i < count; ++i) {
        PFSEntry entry;
        if (!m_reader->unpackStruct("III", &entry)) {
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
    const qint64 available = reader.stream()->size() - reader.stream()->pos();
    if (available < 0 || count > static_cast<quint64>(available) / 4) {
        return false;
    }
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

QByteArray PFSArchive::unpackFileEntry(PFSEntry entry)
{
    const quint64 fileSize = static_cast<quint64>(m_file->size());
    if (!fitsItsStoredBytes(entry, fileSize)) {
        return QByteArray();
    }
    // Uninitialised: the blocks fill it, and whatever they leave is zeroed
    // at the end, so every byte is written once.
    QByteArray result(static_cast<int>(entry.size), Qt::Uninitialized);
    unsigned char *output = reinterpret_cast<unsigned char *>(result.data());
    unsigned char *written = output;
    z_stream inflater = {};
    if (entry.size > 0 && m_file->seek(entry.offset) && inflateInit(&inflater) == Z_OK) {
        std::vector<unsigned char> packed;
        quint32 produced = 0;
        while (produced < entry.size) {
            quint32 packedLength = 0;
            quint32 blockSize = 0;
            if (!m_reader->unpackFields("II", &packedLength, &blockSize)) {
                break;
            }
            const quint64 position = static_cast<quint64>(m_file->pos());
            if (position > fileSize || packedLength > fileSize - position) {
                break;
            }
            if (packed.size() < packedLength) {
                packed.resize(packedLength);
            }
            const qint64 got = m_file->read(reinterpret_cast<char *>(packed.data()), packedLength);
            if (got < 0) {
                break;
            }
            // Each block is its own zlib stream; a reset gives a fresh decompressor.
            inflateReset(&inflater);
            inflater.next_in = packed.data();
            inflater.avail_in = static_cast<uInt>(got);
            inflater.next_out = output + produced;
            inflater.avail_out = qMin(blockSize, entry.size - produced);
            const int status = inflate(&inflater, Z_FINISH);
            written = inflater.next_out;
            if (status != Z_STREAM_END || inflater.total_out != blockSize) {
                break;
            }
            produced += blockSize;
        }
        inflateEnd(&inflater);
    }
    std::fill(written, output + entry.size, 0);
    return result;
}
