/*
 * Reads length-prefixed datagrams in place, handing out pointers into the caller's buffer, and
 * builds the same framing for seeds.
 */
#include "fuzz/support/DatagramFrames.h"

bool DatagramFrames::next(const uint8_t *&datagram, size_t &length)
{
    if (m_size - m_pos < 2)
        return false;
    const size_t n = (size_t(m_data[m_pos]) << 8) | m_data[m_pos + 1];
    // The check above keeps this subtraction from wrapping below zero.
    if (n > m_size - m_pos - 2)
        return false;
    datagram = m_data + m_pos + 2;
    length = n;
    m_pos += 2 + n;
    return true;
}

QByteArray DatagramFrames::frame(const QByteArray &datagram)
{
    const QByteArray body = datagram.left(0xffff);
    QByteArray bytes;
    bytes.append(char(body.size() >> 8));
    bytes.append(char(body.size() & 0xff));
    return bytes + body;
}
