/*
 * Decodes little-endian numbers and NUL-terminated texts at a moving position. need() guards the
 * number reads, and once a check fails ok() stays false, even if later reads succeed.
 */
#include "tools/testserver/TestBodyReader.h"

#include <cstring>

bool TestBodyReader::need(int count)
{
    if (count < 0 || count > left()) {
        m_ok = false;
        return false;
    }
    return true;
}

void TestBodyReader::seek(int offset)
{
    if (offset < 0 || offset > m_body.size()) {
        m_ok = false;
        return;
    }
    m_pos = offset;
}

quint8 TestBodyReader::u8()
{
    if (!need(1))
        return 0;
    return static_cast<quint8>(m_body[m_pos++]);
}

quint16 TestBodyReader::u16()
{
    if (!need(2))
        return 0;
    // Read in its own statement because the operands of | have no fixed order of evaluation; bytes
    // 34 12 give 0x1234.
    const quint16 low = u8();
    return static_cast<quint16>(low | (u8() << 8));
}

quint32 TestBodyReader::u32()
{
    if (!need(4))
        return 0;
    const quint32 low = u16();
    return low | (static_cast<quint32>(u16()) << 16);
}

float TestBodyReader::f32()
{
    const quint32 bits = u32();
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

QByteArray TestBodyReader::text(int fieldLength)
{
    const int limit = fieldLength > 0 ? qMin(fieldLength, left()) : left();
    if (fieldLength > 0 && !need(fieldLength))
        return QByteArray();
    const int nul = m_body.indexOf('\0', m_pos);
    if (nul < 0 || nul >= m_pos + limit) {
        m_ok = false;
        return QByteArray();
    }
    const QByteArray result = m_body.mid(m_pos, nul - m_pos);
    // A fixed field is skipped whole: a 64-byte field holding "abc" advances 64, free text only 4.
    m_pos = fieldLength > 0 ? m_pos + fieldLength : nul + 1;
    return result;
}
