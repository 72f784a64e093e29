/*
 * Assembles a message in one byte array whose first two bytes are the opcode. Offsets passed in
 * count from the body behind them, and the wider setters end in setU8(), which grows the array
 * before it writes.
 */
#include "tools/testserver/TestPayload.h"

#include <cstring>

TestPayload::TestPayload(quint16 opcode, int bodySize) : m_bytes(2 + bodySize, '\0')
{
    m_bytes[0] = static_cast<char>(opcode & 0xff);
    m_bytes[1] = static_cast<char>(opcode >> 8);
}

void TestPayload::reserve(int end)
{
    // Only grows: with a 4-byte body, reserve(6) sees 6 < 8 and appends two zero bytes.
    if (m_bytes.size() < 2 + end)
        m_bytes.append(QByteArray(2 + end - m_bytes.size(), '\0'));
}

void TestPayload::setU8(int offset, quint8 value)
{
    reserve(offset + 1);
    m_bytes[2 + offset] = static_cast<char>(value);
}

void TestPayload::setU16(int offset, quint16 value)
{
    setU8(offset, static_cast<quint8>(value & 0xff));
    setU8(offset + 1, static_cast<quint8>(value >> 8));
}

void TestPayload::setU32(int offset, quint32 value)
{
    setU16(offset, static_cast<quint16>(value & 0xffff));
    setU16(offset + 2, static_cast<quint16>(value >> 16));
}

void TestPayload::setFloat(int offset, float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    setU32(offset, bits);
}

void TestPayload::setText(int offset, const QString &text, int fieldLength)
{
    // The NUL itself is not written; it is the zero fill behind the cut text.
    const QByteArray latin = text.toLatin1().left(fieldLength - 1);
    reserve(offset + fieldLength);
    setBytes(offset, latin);
}

void TestPayload::setBytes(int offset, const QByteArray &bytes)
{
    reserve(offset + bytes.size());
    std::memcpy(m_bytes.data() + 2 + offset, bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TestPayload::appendU32(quint32 value)
{
    // The body size serves as the offset, so a 10-byte body takes the value at 10 and becomes 14.
    setU32(bodySize(), value);
}

void TestPayload::appendText(const QString &text)
{
    m_bytes.append(text.toLatin1());
    m_bytes.append('\0');
}

void TestPayload::appendBytes(const QByteArray &bytes)
{
    m_bytes.append(bytes);
}
