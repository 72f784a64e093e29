/*
 * Reads and writes numbers, text and bit fields in a byte array at a moving offset. The numeric
 * members compare the width with left(), leave the byte work to the static overloads that take an
 * array and a position, then advance m_offset. A call that lacks room leaves the offset where it
 * was. The bit-field calls work on the little-endian 32-bit word at the offset and do not move it.
 */
#include "core/stream/BufferStream.h"

#include <cstring>

void BufferStream::setOffset(unsigned int offset)
{
    // An offset equal to the size is ignored like a larger one, and the old position stays.
    if (offset < m_size) {
        m_offset = offset;
    }
}

unsigned char BufferStream::read8()
{
    // 0xFF can also be a stored byte, so the result alone does not tell the end of the data;
    // left() does. The same holds for the wider reads and their all-ones values.
    if (left() < 1) {
        return 0xFF;
    }
    unsigned char value = read8(m_data, m_offset);
    m_offset += 1;
    return value;
}

unsigned short BufferStream::readBE16()
{
    if (left() < 2) {
        return 0xFFFF;
    }
    unsigned short value = readBE16(m_data, m_offset);
    m_offset += 2;
    return value;
}

unsigned short BufferStream::readLE16()
{
    if (left() < 2) {
        return 0xFFFF;
    }
    unsigned short value = readLE16(m_data, m_offset);
    m_offset += 2;
    return value;
}

unsigned int BufferStream::readBE32()
{
    if (left() < 4) {
        return 0xFFFFFFFF;
    }
    unsigned int value = readBE32(m_data, m_offset);
    m_offset += 4;
    return value;
}

unsigned int BufferStream::readLE32()
{
    if (left() < 4) {
        return 0xFFFFFFFF;
    }
    unsigned int value = readLE32(m_data, m_offset);
    m_offset += 4;
    return value;
}

float BufferStream::readFP32()
{
    if (left() < 4) {
        return 0.0f;
    }
    unsigned int bits = readLE32(m_data, m_offset);
    m_offset += 4;
    float value;
    // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Returns a pointer into the buffer, not a copy, so the text lasts only as long as the buffer's
// bytes. With maxLength 0 the offset moves just past the NUL; otherwise the text sits in a fixed
// field that is skipped whole. For "abc", that is 4 bytes with 0 and 8 with 8. Without a NUL in
// the searched range the result is null and the offset stays.
const char *BufferStream::readCString(unsigned int maxLength)
{
    unsigned int searchable = left();
    if (maxLength > 0 && maxLength < searchable) {
        searchable = maxLength;
    }
    const void *nul = std::memchr(current(), 0, searchable);
    if (!nul) {
        return nullptr;
    }
    const char *text = reinterpret_cast<const char *>(current());
    unsigned int advance;
    if (maxLength == 0) {
        advance =
            static_cast<unsigned int>(static_cast<const unsigned char *>(nul) - current()) + 1;
    } else {
        // A field that reaches past the end is cut to the bytes that remain.
        advance = maxLength < left() ? maxLength : left();
    }
    m_offset += advance;
    return text;
}

bool BufferStream::write8(unsigned char value)
{
    if (left() < 1) {
        return false;
    }
    write8(value, m_data, m_offset);
    m_offset += 1;
    return true;
}

bool BufferStream::writeBE16(unsigned short value)
{
    if (left() < 2) {
        return false;
    }
    writeBE16(value, m_data, m_offset);
    m_offset += 2;
    return true;
}

bool BufferStream::writeLE16(unsigned short value)
{
    if (left() < 2) {
        return false;
    }
    writeLE16(value, m_data, m_offset);
    m_offset += 2;
    return true;
}

bool BufferStream::writeBE32(unsigned int value)
{
    if (left() < 4) {
        return false;
    }
    writeBE32(value, m_data, m_offset);
    m_offset += 4;
    return true;
}

bool BufferStream::writeLE32(unsigned int value)
{
    if (left() < 4) {
        return false;
    }
    writeLE32(value, m_data, m_offset);
    m_offset += 4;
    return true;
}

bool BufferStream::writeFP32(float value)
{
    unsigned int bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // writeLE32 does the room check and advances the offset.
    return writeLE32(bits);
}

// A fieldLength of 0 writes the text and its NUL; any other value is the full width to occupy,
// terminator included. Null text counts as empty.
bool BufferStream::writeCString(const char *text, unsigned int fieldLength)
{
    size_t length = text ? std::strlen(text) : 0;
    if (fieldLength == 0) {
        // Equality fails too, since the NUL needs a byte: with 4 bytes left, 3 characters fit and
        // 4 do not.
        if (length >= left()) {
            return false;
        }
        fieldLength = static_cast<unsigned int>(length) + 1;
    }
    if (left() < fieldLength) {
        return false;
    }
    // Longer text is cut to keep the last byte for the NUL: "abcdef" in a field of 4 is stored as
    // "abc" and a zero.
    size_t copied = length < fieldLength - 1 ? length : fieldLength - 1;
    // Keeps a null text away from memcpy.
    if (copied > 0) {
        std::memcpy(current(), text, copied);
    }
    m_data[m_offset + fieldLength - 1] = 0;
    m_offset += fieldLength;
    return true;
}

bool BufferStream::validBits(int start, int count) const
{
    // Four bytes must remain because a whole word is loaded even for one bit. count stops at 31,
    // as shifting a 32-bit value by 32 is undefined.
    return left() >= 4 && start >= 0 && start < 32 && count >= 1 && count <= 31;
}

unsigned int BufferStream::peekZExtBits(int start, int count) const
{
    if (!validBits(start, count)) {
        return 0;
    }
    unsigned int mask = (1u << count) - 1;
    // Bits count from the least significant: in the word 0xB4, start 4 and count 3 give 0xB,
    // masked with 7 to 3.
    return (readLE32(m_data, m_offset) >> start) & mask;
}

int BufferStream::peekSExtBits(int start, int count) const
{
    if (!validBits(start, count)) {
        return 0;
    }
    unsigned int value = peekZExtBits(start, count);
    // If the field's top bit is set, all bits above it are set as well: 0xE in 4 bits becomes
    // 0xFFFFFFFE, which is -2.
    if (value & (1u << (count - 1))) {
        value |= ~((1u << count) - 1);
    }
    return static_cast<int>(value);
}

bool BufferStream::putZExtBits(unsigned int value, int start, int count)
{
    if (!validBits(start, count)) {
        return false;
    }
    unsigned int mask = (1u << count) - 1;
    // The value is ORed in, so the field's bits must be zero beforehand for it to read back
    // unchanged. Bits of value above count are masked off.
    unsigned int word = readLE32(m_data, m_offset) | ((value & mask) << start);
    writeLE32(word, m_data, m_offset);
    return true;
}

bool BufferStream::putSExtBits(int value, int start, int count)
{
    // The mask in putZExtBits trims the sign bits: -2 in 4 bits is stored as 0xE, which
    // peekSExtBits turns back into -2.
    return putZExtBits(static_cast<unsigned int>(value), start, count);
}

// This and the other overloads with an explicit array check no bounds; the caller makes sure that
// the full width lies inside the array.
unsigned char BufferStream::read8(const unsigned char *data, unsigned int pos)
{
    return data[pos];
}

unsigned short BufferStream::readBE16(const unsigned char *data, unsigned int pos)
{
    // The bytes 12 34 (hex) give 0x1234 here and 0x3412 in readLE16.
    return static_cast<unsigned short>((data[pos] << 8) | data[pos + 1]);
}

unsigned short BufferStream::readLE16(const unsigned char *data, unsigned int pos)
{
    return static_cast<unsigned short>(data[pos] | (data[pos + 1] << 8));
}

unsigned int BufferStream::readBE32(const unsigned char *data, unsigned int pos)
{
    // The casts come before the shifts because a byte would otherwise promote to signed int, where
    // 0x80 shifted by 24 does not fit.
    return (static_cast<unsigned int>(data[pos]) << 24) |
           (static_cast<unsigned int>(data[pos + 1]) << 16) |
           (static_cast<unsigned int>(data[pos + 2]) << 8) |
           static_cast<unsigned int>(data[pos + 3]);
}

unsigned int BufferStream::readLE32(const unsigned char *data, unsigned int pos)
{
    return static_cast<unsigned int>(data[pos]) | (static_cast<unsigned int>(data[pos + 1]) << 8) |
           (static_cast<unsigned int>(data[pos + 2]) << 16) |
           (static_cast<unsigned int>(data[pos + 3]) << 24);
}

void BufferStream::write8(unsigned char value, unsigned char *data, unsigned int pos)
{
    data[pos] = value;
}

void BufferStream::writeBE16(unsigned short value, unsigned char *data, unsigned int pos)
{
    data[pos] = static_cast<unsigned char>(value >> 8);
    // The cast keeps the low 8 bits, so 0x1234 is stored as 12 34.
    data[pos + 1] = static_cast<unsigned char>(value);
}

void BufferStream::writeLE16(unsigned short value, unsigned char *data, unsigned int pos)
{
    data[pos] = static_cast<unsigned char>(value);
    data[pos + 1] = static_cast<unsigned char>(value >> 8);
}

void BufferStream::writeBE32(unsigned int value, unsigned char *data, unsigned int pos)
{
    data[pos] = static_cast<unsigned char>(value >> 24);
    data[pos + 1] = static_cast<unsigned char>(value >> 16);
    data[pos + 2] = static_cast<unsigned char>(value >> 8);
    data[pos + 3] = static_cast<unsigned char>(value);
}

void BufferStream::writeLE32(unsigned int value, unsigned char *data, unsigned int pos)
{
    // Lowest byte first, whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
    data[pos] = static_cast<unsigned char>(value);
    data[pos + 1] = static_cast<unsigned char>(value >> 8);
    data[pos + 2] = static_cast<unsigned char>(value >> 16);
    data[pos + 3] = static_cast<unsigned char>(value >> 24);
}

unsigned short BufferStream::swap16(unsigned short value)
{
    // The shift is done in int, so the cast must drop the excess: 0x1234 gives 0x123412, cut to
    // 0x3412.
    return static_cast<unsigned short>((value << 8) | (value >> 8));
}
