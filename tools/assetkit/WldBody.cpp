/*
 * Appends fields to one growing byte buffer in call order. Wider integers are split by shifting,
 * so the byte order does not depend on the host, and signed and float values pass through the
 * unsigned writers with their bits unchanged. Name offsets and string encoding are left to
 * WldWriter.
 */
#include "tools/assetkit/WldBody.h"

#include "tools/assetkit/WldWriter.h"

#include <cstring>

WldBody::WldBody(WldWriter *writer) : m_writer(writer) {}

WldBody &WldBody::u8(quint8 value)
{
    m_data.append(char(value));
    return *this;
}

WldBody &WldBody::i8(qint8 value)
{
    return u8(quint8(value));
}

WldBody &WldBody::u16(quint16 value)
{
    const char bytes[2] = {char(value), char(value >> 8)};
    m_data.append(bytes, 2);
    return *this;
}

WldBody &WldBody::i16(qint16 value)
{
    return u16(quint16(value));
}

WldBody &WldBody::u32(quint32 value)
{
    const char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    m_data.append(bytes, 4);
    return *this;
}

WldBody &WldBody::i32(qint32 value)
{
    return u32(quint32(value));
}

WldBody &WldBody::f32(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return u32(bits);
}

// ID 0 is stored as 1, which keeps the number 0 free for noRef.
WldBody &WldBody::ref(unsigned int id)
{
    return u32(id + 1);
}

WldBody &WldBody::noRef()
{
    return u32(0);
}

WldBody &WldBody::nameRef(const QString &name)
{
    return i32(m_writer ? m_writer->addString(name) : 0);
}

WldBody &WldBody::encodedString(const QString &text, int length)
{
    QByteArray plain = text.toLatin1();
    plain.append('\0');
    if (length >= 0) {
        plain = plain.leftJustified(length, '\0', true);
    }
    m_data.append(WldWriter::encode(plain));
    return *this;
}

WldBody &WldBody::bytes(const QByteArray &raw)
{
    m_data.append(raw);
    return *this;
}

WldBody &WldBody::putU32(int offset, quint32 value)
{
    // The size is signed, so a body shorter than 4 bytes gives a negative limit and nothing is
    // written.
    if (offset >= 0 && offset <= m_data.size() - 4) {
        for (int i = 0; i < 4; ++i) {
            m_data[offset + i] = char(value >> (8 * i));
        }
    }
    return *this;
}
