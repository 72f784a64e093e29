#include "core/wld/WLDData.h"

#include "core/pfs/PFSArchive.h"
#include "core/wld/WLDFragment.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/WLDReader.h"

#include <QBuffer>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

const unsigned char KEY[8] = {0x1D, 0x4E, 0x83, 0x07, 0xB2, 0x5C, 0xE9, 0x61};

// size, kind and nameRef.
const qint64 HEADER_BYTES = 12;
// From a fragment's start to the first byte counted by its size field.
const qint64 SIZE_BASE = 8;
// A body must fit in one QByteArray.
const qint64 MAX_BODY = 0x7FFFFFFF - 64;

bool readFully(QIODevice *device, char *data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const qint64 got = device->read(data + done, length - done);
        if (got <= 0) {
            return false;
        }
        done += got;
    }
    return true;
}

quint32 littleEndian32(const unsigned char *bytes)
{
    return quint32(bytes[0]) | (quint32(bytes[1]) << 8) | (quint32(bytes[2]) << 16) |
           (quint32(bytes[3]) << 24);
}

bool seekTo(QIODevice *device, qint64 position)
{
    return device->pos() == position || device->seek(position);
}

} // namespace

WLDData::WLDData() : m_table(new WLDFragmentTable) {}

WLDData::~WLDData()
{
    delete m_table;
}

WLDData *WLDData::fromStream(QIODevice *device)
{
    if (!device) {
        return nullptr;
    }
    if (device->isSequential()) {
        // Loading seeks, so take what the device delivers into memory first.
        QByteArray bytes = device->readAll();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return fromStream(&buffer);
    }
    WLDData *wld = new WLDData();
    WLDReader reader(device, wld);
    quint32 header[7];
    if (!reader.unpackStruct("IIIIIII", header)) {
        std::fputs("Incomplete header", stderr);
        delete wld;
        return nullptr;
    }
    if (!reader.readEncodedData(header[5], &wld->m_strings)) {
        std::fputs("Incomplete string table", stderr);
        delete wld;
        return nullptr;
    }
    wld->loadFragments(device, header[2]);
    return wld;
}

WLDData *WLDData::fromFile(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    return fromStream(&file);
}

WLDData *WLDData::fromArchive(PFSArchive *archive, QString name)
{
    if (!archive || !archive->isOpen()) {
        return nullptr;
    }
    QByteArray data = archive->unpackFile(name);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return fromStream(&buffer);
}

void WLDData::loadFragments(QIODevice *device, quint32 count)
{
    const qint64 start = device->pos();
    const qint64 end = device->size();
    WLDReader reader(device, this);

    // Counting pass. Only whole fragments count: the loop ends at the first
    // header or body that runs past the data, so neither the count from the
    // header nor a size field can make us allocate beyond the input.
    quint32 whole = 0;
    qint64 position = start;
    // Only size and kind matter here; one read of both is much cheaper than
    // a read per field, and this pass touches every fragment.
    while (whole < count && end - position >= HEADER_BYTES) {
        unsigned char sizeAndKind[8];
        if (!seekTo(device, position) ||
            !readFully(device, reinterpret_cast<char *>(sizeAndKind), sizeof(sizeAndKind))) {
            break;
        }
        const quint32 size = littleEndian32(sizeAndKind);
        const quint32 kind = littleEndian32(sizeAndKind + 4);
        const qint64 next = position + SIZE_BASE + size;
        if (next > end || next - (position + HEADER_BYTES) > MAX_BODY) {
            break;
        }
        m_table->addCount(kind);
        ++whole;
        position = next;
    }

    m_table->allocate();
    m_fragments.reserve(int(whole));

    // Unpacking pass. Each body is copied into a buffer of exactly its size
    // and unpacked from there, so a fragment cannot read into the next one.
    QByteArray body;
    body.reserve(4096);
    QBuffer bodyDevice(&body);
    bodyDevice.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    WLDReader bodyReader(&bodyDevice, this);
    position = start;
    for (quint32 i = 0; i < whole; ++i) {
        WLDFragmentHeader header;
        QString name;
        if (!seekTo(device, position) || !WLDFragment::readHeader(&reader, header, &name)) {
            break;
        }
        const qint64 next = position + SIZE_BASE + header.size;
        WLDFragment *fragment = nullptr;
        if (header.kind < MAX_FRAGMENT_KINDS) {
            const qint64 length = qMax<qint64>(0, next - (position + HEADER_BYTES));
            if (length > MAX_BODY) {
                break;
            }
            body.resize(int(length));
            if (!readFully(device, body.data(), length)) {
                break;
            }
            fragment = m_table->next(header.kind);
            if (!fragment) {
                break;
            }
            fragment->setKind(quint16(header.kind));
            fragment->setID(i);
            fragment->setName(name);
            bodyDevice.seek(0);
            fragment->unpack(&bodyReader);
        }
        m_fragments.append(fragment);
        position = next;
    }
    m_table->finish();
}

QByteArray WLDData::decodeString(QByteArray data)
{
    char *bytes = data.data();
    const int size = data.size();
    for (int i = 0; i < size; ++i) {
        bytes[i] = char(bytes[i] ^ KEY[i % 8]);
    }
    return data;
}

QString WLDData::lookupString(int offset) const
{
    if (m_strings.isEmpty() || offset < 0 || offset >= m_strings.size()) {
        return QString();
    }
    const char *text = m_strings.constData() + offset;
    const void *nul = std::memchr(text, 0, size_t(m_strings.size() - offset));
    if (!nul) {
        return QString::fromLatin1("", 0);
    }
    return QString::fromLatin1(text, int(static_cast<const char *>(nul) - text));
}

WLDFragmentRef WLDData::lookupReference(int number) const
{
    if (number > 0) {
        return number <= m_fragments.size() ? WLDFragmentRef(m_fragments.at(number - 1))
                                            : WLDFragmentRef();
    }
    // -INT_MIN does not exist; no table is that long anyway.
    if (number < 0 && number != std::numeric_limits<int>::min()) {
        return WLDFragmentRef(lookupString(-number));
    }
    return WLDFragmentRef();
}

WLDFragment *WLDData::findFragment(unsigned int kind, QString name) const
{
    const unsigned int count = m_table->count(kind);
    for (unsigned int i = 0; i < count; ++i) {
        WLDFragment *fragment = m_table->fragment(kind, i);
        if (fragment->name() == name) {
            return fragment;
        }
    }
    return nullptr;
}
