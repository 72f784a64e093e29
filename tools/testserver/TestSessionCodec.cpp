/*
 * Turns session-layer packets into bytes and back, without keeping any state between calls. A
 * datagram is built as type, optional compression flag, body and optional checksum, and taken
 * apart by first checking the trailer, then undoing the compression, then splitting off the
 * sequence number. Both directions must be given the same key and compression setting, since
 * neither is recorded in an ordinary datagram. Combined payloads take a second path: they are
 * split into length-prefixed sub-packets, which are then decoded one by one in a shorter form.
 */
#include "tools/testserver/TestSessionCodec.h"

#include <zlib.h>

quint16 TestSessionCodec::checksum(const char *data, int size, quint32 key)
{
    // The bytes are laid out by shifting, so the result does not depend on the host's byte order:
    // key 0x11223344 is fed as 44 33 22 11.
    const unsigned char keyBytes[4] = {
        static_cast<unsigned char>(key), static_cast<unsigned char>(key >> 8),
        static_cast<unsigned char>(key >> 16), static_cast<unsigned char>(key >> 24)};
    uLong crc = crc32(0L, Z_NULL, 0);
    // Passing the running value on makes this equal to one CRC over the key followed by the data;
    // swapping the two calls would change the result.
    crc = crc32(crc, keyBytes, 4);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(data), static_cast<uInt>(size));
    return static_cast<quint16>(crc & 0xffff);
}

QByteArray TestSessionCodec::encode(quint16 type, bool withSeqNum, quint16 seqNum,
                                    const QByteArray &payload, quint32 key, bool compression)
{
    QByteArray datagram;
    appendBE16(datagram, type);
    QByteArray body;
    if (withSeqNum)
        appendBE16(body, seqNum);
    body.append(payload);
    // The two session set-up types never carry a flag, whatever the caller passes, and decode()
    // applies the same exception.
    const bool flagged = compression && type != eSessionRequest && type != eSessionResponse;
    // The limit is compared with the payload alone, not the sequence number: 10 payload bytes with
    // a number are stored as a 12-byte body, while 11 are deflated.
    if (flagged && payload.size() > STORE_LIMIT) {
        datagram.append(static_cast<char>(FLAG_DEFLATED));
        datagram.append(deflate(body));
    } else {
        if (flagged)
            datagram.append(static_cast<char>(FLAG_STORED));
        datagram.append(body);
    }
    // This has to come last, because the checksum covers the type, the flag and the body as sent,
    // after compression.
    if (hasChecksum(type))
        appendBE16(datagram, checksum(datagram.constData(), datagram.size(), key));
    return datagram;
}

// Example with compression on: 00 09 a5 00 07 41 42 plus two checksum bytes is 9 bytes long. The
// trailer moves end to 7, the flag a5 leaves the body 00 07 41 42, and the result is type 9,
// sequence number 7, payload 41 42.
bool TestSessionCodec::decode(const QByteArray &datagram, quint32 key, bool compression,
                              TestDatagram &out, QString &error)
{
    if (datagram.size() < 2) {
        error = QStringLiteral("datagram of %1 bytes").arg(datagram.size());
        return false;
    }
    // Types are sent high byte first and all those defined are below 256, so a session packet
    // starts with a zero byte.
    if (static_cast<quint8>(datagram[0]) != 0) {
        error = QStringLiteral("datagram without session header");
        return false;
    }
    // Resetting the result keeps a sequence number or payload from an earlier use of the same
    // object from showing through.
    out = TestDatagram();
    out.type = readBE16(datagram, 0);
    int end = datagram.size();
    if (hasChecksum(out.type)) {
        if (end < 4) {
            error = QStringLiteral("datagram too short for its checksum");
            return false;
        }
        // The trailer is cut off here, so neither the checksum nor the body below includes it.
        end -= 2;
        const quint16 stored = readBE16(datagram, end);
        const quint16 computed = checksum(datagram.constData(), end, key);
        if (stored != computed) {
            error = QStringLiteral("checksum %1 does not match computed checksum %2")
                        .arg(stored, 0, 16)
                        .arg(computed, 0, 16);
            return false;
        }
    }
    int pos = 2;
    QByteArray body;
    const bool flagged = compression && out.type != eSessionRequest && out.type != eSessionResponse;
    if (flagged) {
        // A datagram of only type and checksum gets here with pos and end both 2, leaving no byte
        // to read as the flag.
        if (pos >= end) {
            error = QStringLiteral("missing compression flag");
            return false;
        }
        const quint8 flag = static_cast<quint8>(datagram[pos++]);
        if (flag == FLAG_DEFLATED) {
            // An inflated body above MAX_INFLATED, sequence number included, is rejected rather
            // than cut short.
            if (!inflate(datagram.constData() + pos, end - pos, MAX_INFLATED, body)) {
                error = QStringLiteral("could not decompress packet");
                return false;
            }
        } else if (flag == FLAG_STORED)
            body = datagram.mid(pos, end - pos);
        else {
            error = QStringLiteral("invalid compression flag: 0x%1").arg(flag, 0, 16);
            return false;
        }
    } else
        body = datagram.mid(pos, end - pos);

    // The sequence number is part of the compressed body, so it can be read only after inflating.
    if (hasSeqNum(out.type)) {
        if (body.size() < 2) {
            error = QStringLiteral("sequenced packet without sequence number");
            return false;
        }
        out.hasSeqNum = true;
        out.seqNum = readBE16(body, 0);
        body.remove(0, 2);
    }
    out.payload = body;
    return true;
}

QByteArray TestSessionCodec::encodeSubPacket(quint16 type, bool withSeqNum, quint16 seqNum,
                                             const QByteArray &payload)
{
    QByteArray bytes;
    appendBE16(bytes, type);
    if (withSeqNum)
        appendBE16(bytes, seqNum);
    bytes.append(payload);
    return bytes;
}

bool TestSessionCodec::decodeSubPacket(const QByteArray &bytes, TestDatagram &out)
{
    if (bytes.size() < 2)
        return false;
    out = TestDatagram();
    out.type = readBE16(bytes, 0);
    int pos = 2;
    // With no flag in between, the number directly follows the type, at offset 2, and the payload
    // starts at 4 instead of 2.
    if (hasSeqNum(out.type)) {
        if (bytes.size() < 4)
            return false;
        out.hasSeqNum = true;
        out.seqNum = readBE16(bytes, 2);
        pos = 4;
    }
    out.payload = bytes.mid(pos);
    return true;
}

QByteArray TestSessionCodec::encodeCombined(const QVector<QByteArray> &subPackets)
{
    QByteArray payload;
    for (const QByteArray &sub : subPackets) {
        // The length takes one byte; 200 is stored as 0xc8 and read back through an unsigned cast
        // in splitCombined().
        payload.append(static_cast<char>(sub.size()));
        payload.append(sub);
    }
    return payload;
}

bool TestSessionCodec::splitCombined(const QByteArray &payload, QVector<QByteArray> &subPackets)
{
    int pos = 0;
    while (pos < payload.size()) {
        const int length = static_cast<quint8>(payload[pos++]);
        // For 02 aa bb 05 cc the first sub-packet is appended, then 5 exceeds the single byte left
        // and the split fails. A zero length passes and yields an empty sub-packet, which
        // decodeSubPacket() refuses.
        if (length > payload.size() - pos)
            return false;
        subPackets.append(payload.mid(pos, length));
        pos += length;
    }
    return true;
}

QByteArray TestSessionCodec::sessionResponse(quint32 sessionID, quint32 key, bool compression,
                                             quint32 maxLength)
{
    QByteArray payload;
    appendBE32(payload, sessionID);
    appendBE32(payload, key);
    payload.append('\0');
    payload.append(static_cast<char>(compression ? 1 : 0));
    payload.append('\0');
    appendBE32(payload, maxLength);
    appendBE32(payload, 0);
    // The key reaches the peer inside the payload. For this type encode() adds neither flag nor
    // checksum, so the datagram is always 21 bytes: 2 of type and 19 of payload.
    return encode(eSessionResponse, false, 0, payload, key, false);
}

QByteArray TestSessionCodec::deflate(const QByteArray &data)
{
    // compressBound() gives the worst case, which can exceed the input; compress2() then
    // overwrites size with the length really used.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<int>(size), '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(data.constData()),
                  static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return QByteArray();
    out.resize(static_cast<int>(size));
    return out;
}

bool TestSessionCodec::inflate(const char *data, int size, int maxSize, QByteArray &out)
{
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    out = QByteArray(maxSize, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(maxSize);
    // Z_FINISH asks for the whole stream in one call, so a truncated input or an output larger
    // than maxSize ends in something other than Z_STREAM_END.
    const int result = ::inflate(&stream, Z_FINISH);
    const int produced = static_cast<int>(stream.total_out);
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        out.clear();
        return false;
    }
    out.resize(produced);
    // A payload may be held for a while: it must not keep the room of the largest body.
    out.squeeze();
    return true;
}

quint16 TestSessionCodec::readBE16(const QByteArray &bytes, int pos)
{
    // Without the unsigned casts a low byte of 0xf0 would sign-extend and overwrite the high byte.
    // There is no bounds check here; the decoding methods test the length first.
    return static_cast<quint16>((static_cast<quint8>(bytes[pos]) << 8) |
                                static_cast<quint8>(bytes[pos + 1]));
}

quint32 TestSessionCodec::readBE32(const QByteArray &bytes, int pos)
{
    return (static_cast<quint32>(readBE16(bytes, pos)) << 16) | readBE16(bytes, pos + 2);
}

void TestSessionCodec::appendBE16(QByteArray &bytes, quint16 value)
{
    bytes.append(static_cast<char>(value >> 8));
    bytes.append(static_cast<char>(value & 0xff));
}

void TestSessionCodec::appendBE32(QByteArray &bytes, quint32 value)
{
    appendBE16(bytes, static_cast<quint16>(value >> 16));
    appendBE16(bytes, static_cast<quint16>(value & 0xffff));
}
