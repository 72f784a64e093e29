/*
 * Checks the datagram format of TestSessionCodec in both directions: encoding against bytes
 * written out by hand, decoding against damaged input, and the packing of several packets into
 * one. The expected checksums and the inflated data come straight from zlib, so an error made
 * alike in the codec's encoder and decoder would still be noticed. A datagram is laid out as type,
 * optional compression flag, optional sequence number, payload and a two-byte checksum, with
 * session responses left bare.
 */
#include "tools/testserver/TestSessionCodec.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    // Taking int values lets the tests write bytes above 127, such as 0xa5, without a cast at each
    // use.
    QByteArray out;
    for (int value : values)
        out.append(static_cast<char>(value));
    return out;
}

// The trailer computed straight from zlib, not through the codec.
QByteArray withChecksum(QByteArray datagram, quint32 key)
{
    // The key goes into the checksum lowest byte first, so 0xdeadbeef is hashed as ef be ad de. It
    // is hashed ahead of the datagram but is not sent with it.
    const unsigned char keyBytes[4] = {
        static_cast<unsigned char>(key), static_cast<unsigned char>(key >> 8),
        static_cast<unsigned char>(key >> 16), static_cast<unsigned char>(key >> 24)};
    uLong crc = crc32(0L, keyBytes, 4);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(datagram.constData()),
                static_cast<uInt>(datagram.size()));
    // Only the low 16 bits of the CRC are sent, high byte first.
    datagram.append(static_cast<char>((crc >> 8) & 0xff));
    datagram.append(static_cast<char>(crc & 0xff));
    return datagram;
}

TEST(TestSessionCodecTest, BuildsKnownDatagrams)
{
    struct Case
    {
        const char *name;
        quint16 type;
        bool withSeq;
        quint16 seq;
        QByteArray payload;
        quint32 key;
        bool compression;
        QByteArray expected;
    };
    // With compression on, a flag byte follows the type, and 0xa5 marks a body that is stored as
    // it is: ten payload bytes are still too few to deflate. With compression off there is no flag
    // byte at all. The session response gets neither flag nor checksum, although a key and
    // compression are given.
    const Case cases[] = {
        {"ack with key 0", 21, false, 0, bytes({0, 1}), 0, false,
         withChecksum(bytes({0, 0x15, 0, 1}), 0)},
        {"application with key", 9, true, 0x0102, bytes({0x16, 0, 7}), 0xdeadbeef, false,
         withChecksum(bytes({0, 9, 1, 2, 0x16, 0, 7}), 0xdeadbeef)},
        {"ten bytes stored", 9, true, 5, QByteArray(10, 'x'), 7, true,
         withChecksum(bytes({0, 9, 0xa5, 0, 5}) + QByteArray(10, 'x'), 7)},
        {"session response never flagged nor checksummed", 2, false, 0, bytes({1, 2, 3}), 7, true,
         bytes({0, 2, 1, 2, 3})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            TestSessionCodec::encode(c.type, c.withSeq, c.seq, c.payload, c.key, c.compression)
                .toHex(),
            c.expected.toHex());
    }
}

TEST(TestSessionCodecTest, DeflatesPayloadsAboveTenBytesWithTheSequenceNumber)
{
    const QByteArray payload(11, 'y');
    const QByteArray datagram = TestSessionCodec::encode(9, true, 0x0304, payload, 99, true);
    // Two type bytes, one flag and two checksum bytes make five; the assertion keeps the size - 5
    // below from reaching zero or wrapping.
    ASSERT_GT(datagram.size(), 5);
    EXPECT_EQ(static_cast<quint8>(datagram[2]), 0x5a);
    // The checksum covers the datagram as sent, with the flag and the compressed bytes, so a
    // receiver can check it before inflating anything.
    EXPECT_EQ(withChecksum(datagram.left(datagram.size() - 2), 99), datagram);

    QByteArray inflated(64, '\0');
    uLongf size = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(inflated.data()), &size,
                         reinterpret_cast<const Bytef *>(datagram.constData() + 3),
                         static_cast<uLong>(datagram.size() - 5)),
              Z_OK);
    inflated.resize(static_cast<int>(size));
    // The sequence number is compressed together with the payload: 13 bytes come out, 3 and 4
    // first.
    EXPECT_EQ(inflated, bytes({3, 4}) + payload);

    TestDatagram decoded;
    QString error;
    ASSERT_TRUE(TestSessionCodec::decode(datagram, 99, true, decoded, error))
        << error.toStdString();
    EXPECT_EQ(decoded.type, 9);
    EXPECT_TRUE(decoded.hasSeqNum);
    EXPECT_EQ(decoded.seqNum, 0x0304);
    EXPECT_EQ(decoded.payload, payload);
}

TEST(TestSessionCodecTest, RejectsDamagedDatagrams)
{
    const QByteArray good = TestSessionCodec::encode(9, true, 1, QByteArray(20, 'z'), 42, true);
    QByteArray flipped = good;
    flipped[4] = static_cast<char>(flipped[4] ^ 0x40);
    QByteArray badFlag = bytes({0, 9, 0x77, 0, 1, 2});
    // This datagram and the next two carry a correct checksum, so that the decoder gets past that
    // check and fails at the fault meant.
    badFlag = withChecksum(badFlag, 42);
    const QByteArray badZlib = withChecksum(bytes({0, 9, 0x5a, 1, 2, 3, 4, 5}), 42);
    // The flag says stored, but one byte follows where the sequence number needs two.
    const QByteArray noSeq = withChecksum(bytes({0, 9, 0xa5, 1}), 42);

    struct Case
    {
        const char *name;
        QByteArray datagram;
        const char *error;
    };
    const Case cases[] = {
        {"one byte", bytes({0}), "datagram of 1 bytes"},
        {"flipped body byte", flipped, "checksum"},
        {"wrong key", good, "checksum"},
        {"unknown flag", badFlag, "invalid compression flag: 0x77"},
        {"broken zlib stream", badZlib, "could not decompress packet"},
        {"sequence number cut", noSeq, "sequenced packet without sequence number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestDatagram out;
        QString error;
        // Only the wrong-key case decodes with 43; its datagram is intact. Wrapping the name in a
        // QByteArray compares the text and not the pointers.
        const quint32 key = QByteArray(c.name) == "wrong key" ? 43 : 42;
        EXPECT_FALSE(TestSessionCodec::decode(c.datagram, key, true, out, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
    }
}

TEST(TestSessionCodecTest, SplitsCombinedPacketsAndStopsAtAnOverrun)
{
    const QByteArray ack = TestSessionCodec::encodeSubPacket(21, false, 0, bytes({0, 4}));
    const QByteArray app = TestSessionCodec::encodeSubPacket(9, true, 7, bytes({1, 0}));
    QByteArray payload = TestSessionCodec::encodeCombined({ack, app});
    // Each sub-packet is preceded by its length: 04 covers 0015 0004, and 06 covers 0009 0007
    // 0100. There is no checksum inside.
    EXPECT_EQ(payload.toHex(), QByteArray("0400150004060009000701"
                                          "00"));

    QVector<QByteArray> subs;
    ASSERT_TRUE(TestSessionCodec::splitCombined(payload, subs));
    ASSERT_EQ(subs.size(), 2);
    TestDatagram sub;
    ASSERT_TRUE(TestSessionCodec::decodeSubPacket(subs[1], sub));
    EXPECT_EQ(sub.type, 9);
    EXPECT_EQ(sub.seqNum, 7);
    EXPECT_EQ(sub.payload, bytes({1, 0}));

    // The length promises nine bytes and two follow. The split fails, yet the two sub-packets
    // found before that point stay in the list.
    payload.append(bytes({9, 0, 9}));
    subs.clear();
    EXPECT_FALSE(TestSessionCodec::splitCombined(payload, subs));
    EXPECT_EQ(subs.size(), 2);
}

} // namespace
