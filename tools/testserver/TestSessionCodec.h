#ifndef TARVANE_TOOLS_TESTSERVER_TESTSESSIONCODEC_H
#define TARVANE_TOOLS_TESTSERVER_TESTSESSIONCODEC_H

#include <QByteArray>
#include <QString>
#include <QVector>

// One session-layer packet taken apart: its type, its sequence number when
// it has one, and its payload (inflated when it travelled deflated).
struct TestDatagram
{
    quint16 type = 0;
    bool hasSeqNum = false;
    quint16 seqNum = 0;
    QByteArray payload;
};

// The session layer of the server, written byte by byte so that it shares no
// code with the client's transport: datagram header, compression flag, zlib
// body, checksum trailer, Combined packets.
class TestSessionCodec
{
public:
    enum Type : quint16
    {
        eSessionRequest = 1,
        eSessionResponse = 2,
        eCombined = 3,
        eSessionDisconnect = 5,
        eApplication = 9,
        eFragment = 13,
        eOutOfOrder = 17,
        eAck = 21
    };

    static constexpr quint8 FLAG_DEFLATED = 0x5a;
    static constexpr quint8 FLAG_STORED = 0xa5;
    // Payloads up to this length are stored even with compression on.
    static constexpr int STORE_LIMIT = 10;
    // Bound on an inflated body; a client datagram is far smaller.
    static constexpr int MAX_INFLATED = 65536;
    // Bytes a packet adds around its payload: type, flag, sequence number,
    // checksum.
    static constexpr int OVERHEAD = 7;

    static bool hasSeqNum(quint16 type) { return type == eApplication || type == eFragment; }
    static bool hasChecksum(quint16 type)
    {
        return type != eSessionRequest && type != eSessionResponse;
    }

    // Low 16 bits of zlib's CRC-32 over the key (little-endian) and the data.
    static quint16 checksum(const char *data, int size, quint32 key);

    // A whole datagram in session form; the flag is written when compression
    // is on, the checksum when the type has one.
    static QByteArray encode(quint16 type, bool withSeqNum, quint16 seqNum,
                             const QByteArray &payload, quint32 key, bool compression);
    // Parses a received datagram in session form; false with the reason in
    // error when it is rejected.
    static bool decode(const QByteArray &datagram, quint32 key, bool compression, TestDatagram &out,
                       QString &error);

    // Sub-packet of a Combined payload: type, sequence number when it has one,
    // payload; no flag, no checksum.
    static QByteArray encodeSubPacket(quint16 type, bool withSeqNum, quint16 seqNum,
                                      const QByteArray &payload);
    static bool decodeSubPacket(const QByteArray &bytes, TestDatagram &out);
    // Length-prefixed sub-packets; each must be at most 255 bytes.
    static QByteArray encodeCombined(const QVector<QByteArray> &subPackets);
    // False when a length byte announces more bytes than remain; the
    // sub-packets before it are kept.
    static bool splitCombined(const QByteArray &payload, QVector<QByteArray> &subPackets);

    static QByteArray sessionResponse(quint32 sessionID, quint32 key, bool compression,
                                      quint32 maxLength);

    static QByteArray deflate(const QByteArray &data);
    static bool inflate(const char *data, int size, int maxSize, QByteArray &out);

    static quint16 readBE16(const QByteArray &bytes, int pos);
    static quint32 readBE32(const QByteArray &bytes, int pos);
    static void appendBE16(QByteArray &bytes, quint16 value);
    static void appendBE32(QByteArray &bytes, quint32 value);
};

#endif
