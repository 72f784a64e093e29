/*
 * Builds and parses session datagrams byte by byte and exchanges them over a loopback UDP socket.
 * A datagram is a big-endian type, an optional flag byte, the body and a 16-bit checksum, while
 * types 1 and 2 carry neither flag nor checksum. Encoding and decoding both use m_key and
 * m_compressed, so these must match the other end before a datagram is built or read.
 */
#include "tests/network/TestPeer.h"

#include <QHostAddress>

#include <zlib.h>

TestPeer::TestPeer()
{
    // Port 0 lets the system choose a free port, which port() then reports.
    m_socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
}

uint16_t TestPeer::checksum(const QByteArray &bytes, uint32_t key)
{
    // The key goes into the CRC first, low byte first, and the low 16 bits of the result are kept.
    const unsigned char keyBytes[4] = {
        static_cast<unsigned char>(key), static_cast<unsigned char>(key >> 8),
        static_cast<unsigned char>(key >> 16), static_cast<unsigned char>(key >> 24)};
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, keyBytes, 4);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(bytes.constData()), bytes.size());
    return static_cast<uint16_t>(crc);
}

QByteArray TestPeer::be16(uint16_t value)
{
    QByteArray bytes;
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xff));
    return bytes;
}

QByteArray TestPeer::deflated(const QByteArray &bytes)
{
    QByteArray out(int(compressBound(bytes.size())), '\0');
    // On entry length is the room in the buffer, and compress2 replaces it with the bytes used.
    uLongf length = out.size();
    compress2(reinterpret_cast<Bytef *>(out.data()), &length,
              reinterpret_cast<const Bytef *>(bytes.constData()), bytes.size(),
              Z_DEFAULT_COMPRESSION);
    out.resize(int(length));
    return out;
}

QByteArray TestPeer::datagram(uint16_t type, const QByteArray &body, int flag) const
{
    QByteArray bytes = be16(type);
    if (m_compressed && type != 1 && type != 2) {
        // The size includes a sequence number: two bytes of it and 8 of payload make 10 and stay
        // stored, one more is deflated.
        if (flag < 0)
            flag = body.size() > 10 ? 0x5a : 0xa5;
        bytes.append(char(flag));
        bytes.append(flag == 0x5a ? deflated(body) : body);
    } else {
        bytes.append(body);
    }
    // Covers the type, the flag and the body in its deflated form.
    if (type != 1 && type != 2)
        bytes.append(be16(checksum(bytes, m_key)));
    return bytes;
}

QByteArray TestPeer::sequenced(uint16_t type, uint16_t seq, const QByteArray &payload) const
{
    return datagram(type, be16(seq) + payload);
}

QByteArray TestPeer::control(uint16_t type, uint16_t value) const
{
    return datagram(type, be16(value));
}

QByteArray TestPeer::subPacket(uint16_t type, const QByteArray &body)
{
    // The length byte counts type and body but not itself, so a body may have at most 253 bytes.
    QByteArray bytes = be16(type) + body;
    return char(bytes.size()) + bytes;
}

void TestPeer::send(const QByteArray &datagram)
{
    m_socket.writeDatagram(datagram, QHostAddress::LocalHost, m_target);
}

TestPeer::Received TestPeer::decode(const QByteArray &raw) const
{
    Received r;
    r.raw = raw;
    if (raw.size() < 2)
        return r;
    r.type = uint16_t((uchar(raw[0]) << 8) | uchar(raw[1]));
    int end = raw.size();
    if (r.type != 1 && r.type != 2) {
        end -= 2;
        const uint16_t stored = uint16_t((uchar(raw[end]) << 8) | uchar(raw[end + 1]));
        r.checksumOk = stored == checksum(raw.left(end), m_key);
    }
    int pos = 2;
    QByteArray body = raw.mid(pos, end - pos);
    if (m_compressed && r.type != 1 && r.type != 2) {
        r.flag = uchar(raw[pos++]);
        body = raw.mid(pos, end - pos);
        if (r.flag == 0x5a) {
            QByteArray out(65536, '\0');
            uLongf length = out.size();
            uncompress(reinterpret_cast<Bytef *>(out.data()), &length,
                       reinterpret_cast<const Bytef *>(body.constData()), body.size());
            out.resize(int(length));
            body = out;
        }
    }
    // The sequence number is read after inflating because datagram() deflates it along with the
    // payload.
    if ((r.type == 9 || r.type == 13) && body.size() >= 2) {
        r.hasSeq = true;
        r.seq = uint16_t((uchar(body[0]) << 8) | uchar(body[1]));
        body = body.mid(2);
    }
    r.payload = body;
    return r;
}

QVector<TestPeer::Received> TestPeer::receive()
{
    QVector<Received> all;
    // Takes what has already arrived and does not wait for more.
    while (m_socket.hasPendingDatagrams()) {
        QByteArray raw(int(m_socket.pendingDatagramSize()), '\0');
        m_socket.readDatagram(raw.data(), raw.size());
        all.append(decode(raw));
    }
    return all;
}

int TestPeer::drain()
{
    char buffer[65536];
    int count = 0;
    while (m_socket.hasPendingDatagrams()) {
        m_socket.readDatagram(buffer, sizeof(buffer));
        count++;
    }
    return count;
}
