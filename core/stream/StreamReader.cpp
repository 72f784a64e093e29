/*
 * Reads little-endian numbers, packed records and fixed-width text from a QIODevice or a block of
 * memory; a null m_device selects the memory cursor. Format strings give one letter per field:
 * unpackArray hands records to unpackStruct, which hands fields to unpackField and the number
 * reads, and those get their bytes from readRaw. On a little-endian host, plain records in memory
 * are copied whole instead. A failed read may already have consumed input and filled earlier
 * fields.
 */
#include "core/stream/StreamReader.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdarg>
#include <cstring>

namespace {

// Bytes asked of a sequential device per read, so that a length taken from
// hostile input cannot make us allocate more than has actually arrived.
const unsigned int SEQUENTIAL_CHUNK = 64 * 1024;

// The longest text a QByteArray can hold, with room for its header.
const unsigned int MAX_STRING_LENGTH = 0x7FFFFFFFu - 64;

} // namespace

StreamReader::StreamReader(QIODevice *device) : m_device(device), m_memory(nullptr, 0) {}

quint64 StreamReader::left() const
{
    if (!m_device) {
        return m_memory.left();
    }
    return quint64(qMax<qint64>(0, m_device->bytesAvailable()));
}

bool StreamReader::skip(quint64 count)
{
    // Checked before anything moves, so a refused skip leaves the position alone. In memory left()
    // fits an unsigned int, so the narrowing below loses nothing.
    if (count > left()) {
        return false;
    }
    if (!m_device) {
        m_memory.skip(unsigned(count));
        return true;
    }
    return m_device->seek(m_device->pos() + qint64(count));
}

StreamReader::~StreamReader() {}

// Each letter of the format takes one pointer argument, which must point to a value of that
// letter's width. Values stored before a failure stay stored.
bool StreamReader::unpackFields(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    bool ok = true;
    for (const char *c = format; *c; ++c) {
        void *destination = va_arg(args, void *);
        if (!unpackField(*c, destination)) {
            ok = false;
            // Leaves the loop rather than the function, so that va_end still runs.
            break;
        }
    }
    va_end(args);
    return ok;
}

bool StreamReader::unpackStruct(const char *format, void *record)
{
    char *place = static_cast<char *>(record);
    if (!m_device && Q_BYTE_ORDER == Q_LITTLE_ENDIAN && isPlain(format)) {
        const unsigned int size = structSize(format);
        // A record cut short goes to the field loop instead: with 5 bytes left, "IH" stores the I,
        // then fails on the H with the last byte consumed.
        if (size > 0 && size <= m_memory.left()) {
            std::memcpy(place, m_memory.current(), size);
            m_memory.skip(size);
            return true;
        }
    }
    for (const char *c = format; *c; ++c) {
        if (!unpackField(*c, place)) {
            return false;
        }
        place += fieldSize(*c);
    }
    return true;
}

bool StreamReader::unpackArray(const char *format, unsigned int count, void *first)
{
    const size_t recordSize = structSize(format);
    char *record = static_cast<char *>(first);
    unsigned int i = 0;
    // Packed little-endian numbers in memory are already the records, byte for byte: the
    // whole records there are are copied at once, and a record cut short is left to the
    // field reads, which fail on it as they would have.
    if (!m_device && Q_BYTE_ORDER == Q_LITTLE_ENDIAN && recordSize > 0 && isPlain(format)) {
        // With "fff" (12 bytes), a count of 3 and 30 bytes left, whole is 2 and 24 bytes are
        // copied; the third record then stores one float from the remaining 6 bytes and fails.
        const unsigned int whole = unsigned(qMin<quint64>(count, m_memory.left() / recordSize));
        if (whole > 0) {
            std::memcpy(record, m_memory.current(), whole * recordSize);
            m_memory.skip(unsigned(whole * recordSize));
        }
        i = whole;
    }
    for (; i < count; ++i) {
        if (!unpackStruct(format, record + i * recordSize)) {
            return false;
        }
    }
    return true;
}

bool StreamReader::isPlain(const char *format) const
{
    for (const char *c = format; *c; ++c) {
        if (!plainField(*c)) {
            return false;
        }
    }
    return true;
}

// Letters whose stored bytes equal the host's own on a little-endian machine. A letter listed here
// needs the same width in fieldSize and unpackField, or the bulk copy and the field reads would
// disagree.
bool StreamReader::plainField(char type) const
{
    switch (type) {
    case 'B':
    case 'b':
    case 'H':
    case 'h':
    case 'I':
    case 'i':
    case 'f':
        return true;
    default:
        return false;
    }
}

unsigned int StreamReader::structSize(const char *format) const
{
    unsigned int size = 0;
    for (const char *c = format; *c; ++c) {
        size += fieldSize(*c);
    }
    return size;
}

bool StreamReader::unpackField(char type, void *destination)
{
    // Records are packed without padding, so a destination may be misaligned:
    // read into a local and copy the bytes over.
    switch (type) {
    case 'B':
    case 'b':
        return readUint8(static_cast<quint8 *>(destination));
    case 'H':
    case 'h': {
        quint16 value;
        if (!readUint16(&value)) {
            return false;
        }
        std::memcpy(destination, &value, sizeof(value));
        return true;
    }
    case 'I':
    case 'i': {
        quint32 value;
        if (!readUint32(&value)) {
            return false;
        }
        std::memcpy(destination, &value, sizeof(value));
        return true;
    }
    case 'f': {
        float value;
        if (!readFloat32(&value)) {
            return false;
        }
        std::memcpy(destination, &value, sizeof(value));
        return true;
    }
    default:
        return false;
    }
}

unsigned int StreamReader::fieldSize(char type) const
{
    switch (type) {
    case 'B':
    case 'b':
        return 1;
    case 'H':
    case 'h':
        return 2;
    case 'I':
    case 'i':
    case 'f':
        return 4;
    default:
        return 0;
    }
}

// Consumes the whole field of length bytes but keeps the text only up to its first NUL, if there
// is one; each byte becomes one Latin-1 character. On failure *text is unchanged.
bool StreamReader::readString(unsigned int length, QString *text)
{
    // Lengths are cast to int below, so one that would not fit is refused before any input is
    // consumed.
    if (length > MAX_STRING_LENGTH) {
        return false;
    }
    QByteArray bytes;
    if (!m_device) {
        if (m_memory.left() < length) {
            m_memory.skip(m_memory.left());
            return false;
        }
        const char *start = reinterpret_cast<const char *>(m_memory.current());
        *text = QString::fromLatin1(start, static_cast<int>(qstrnlen(start, length)));
        m_memory.skip(length);
        return true;
    }
    if (!m_device->isSequential()) {
        const qint64 available = m_device->size() - m_device->pos();
        if (available >= 0 && static_cast<quint64>(available) >= length) {
            bytes.resize(static_cast<int>(length));
            if (!readRaw(bytes.data(), length)) {
                return false;
            }
            *text = QString::fromLatin1(bytes.constData(),
                                        static_cast<int>(qstrnlen(bytes.constData(), length)));
            return true;
        }
    }
    // Too long for what the device holds, or a device of unknown length:
    // take what arrives in bounded chunks, so the buffer grows only with data.
    unsigned int done = 0;
    // A length of 150000 is read as 65536, 65536 and 18928 bytes; if the device ends early, the
    // buffer is at most one chunk larger than what arrived.
    while (done < length) {
        const unsigned int chunk = qMin(length - done, SEQUENTIAL_CHUNK);
        bytes.resize(static_cast<int>(done + chunk));
        if (!readRaw(bytes.data() + done, chunk)) {
            return false;
        }
        done += chunk;
    }
    *text = QString::fromLatin1(bytes.constData(),
                                static_cast<int>(qstrnlen(bytes.constData(), length)));
    return true;
}

bool StreamReader::readRaw(char *data, unsigned int length)
{
    if (!m_device) {
        // Like a device, a short read hands over and consumes what is left.
        const unsigned int got = qMin(length, m_memory.left());
        if (got > 0) {
            std::memcpy(data, m_memory.current(), got);
        }
        m_memory.skip(got);
        return got == length;
    }
    // A device may return fewer bytes than asked, so reads repeat until length is met. A read of 0
    // bytes fails just as an error does: nothing here waits for more data.
    unsigned int done = 0;
    while (done < length) {
        const qint64 got = m_device->read(data + done, length - done);
        if (got <= 0) {
            return false;
        }
        done += static_cast<unsigned int>(got);
    }
    return true;
}

bool StreamReader::readUint8(quint8 *value)
{
    return readRaw(reinterpret_cast<char *>(value), 1);
}

bool StreamReader::readInt8(qint8 *value)
{
    return readRaw(reinterpret_cast<char *>(value), 1);
}

// Built by shifts, so the result does not depend on the host's byte order: bytes 34 12 give
// 0x1234.
bool StreamReader::readUint16(quint16 *value)
{
    unsigned char bytes[2];
    if (!readRaw(reinterpret_cast<char *>(bytes), 2)) {
        return false;
    }
    *value = static_cast<quint16>(bytes[0] | (bytes[1] << 8));
    return true;
}

bool StreamReader::readInt16(qint16 *value)
{
    quint16 bits;
    if (!readUint16(&bits)) {
        return false;
    }
    *value = static_cast<qint16>(bits);
    return true;
}

bool StreamReader::readUint32(quint32 *value)
{
    // Each byte is widened before its shift: as an int, a top byte of 0x80 or more shifted by 24
    // would not fit.
    unsigned char bytes[4];
    if (!readRaw(reinterpret_cast<char *>(bytes), 4)) {
        return false;
    }
    *value = static_cast<quint32>(bytes[0]) | (static_cast<quint32>(bytes[1]) << 8) |
             (static_cast<quint32>(bytes[2]) << 16) | (static_cast<quint32>(bytes[3]) << 24);
    return true;
}

bool StreamReader::readInt32(qint32 *value)
{
    quint32 bits;
    if (!readUint32(&bits)) {
        return false;
    }
    *value = static_cast<qint32>(bits);
    return true;
}

bool StreamReader::readFloat32(float *value)
{
    quint32 bits;
    if (!readUint32(&bits)) {
        return false;
    }
    // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0, not
    // 1065353216.0.
    std::memcpy(value, &bits, sizeof(bits));
    return true;
}
