#include "network/Datagram.h"

#include "tests/network/QtPrinters.h"

#include "core/stream/BufferStream.h"
#include "network/Deflater.h"
#include "tests/network/DebugCapture.h"
#include "tests/network/TestPeer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const uint32_t KEY = 0x1234abcd;

// Appends the checksum big-endian, computed over everything before it, so a hand-built datagram
// gets past that test and reaches the step its case is about. Passing a key other than the
// reader's gives a datagram that must be refused.
QByteArray withChecksum(QByteArray bytes, uint32_t key)
{
    return bytes + TestPeer::be16(TestPeer::checksum(bytes, key));
}

QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

// One row of the parsing table: the wire bytes, the compression setting they are read with and the
// outcome. Type, seq and payload are compared just for accepted rows, so rejected rows leave them
// at 0, -1 and empty.
struct ParseCase
{
    const char *name;
    QByteArray wire;
    bool compressed;
    bool accepted;
    uint16_t type;
    int seq; // -1: none
    QByteArray payload;
    const char *debug; // expected debug line, or null
};

// In the unwrapped rows the first byte is not zero and the type is read from two bytes in order:
// 34 12 gives 0x3412. With compression on, the flag sits between them, as in 34 a5 12, so the
// second type byte belongs to the part that may be deflated.
std::vector<ParseCase> parseCases()
{
    TestPeer plain;
    plain.setKey(KEY);
    TestPeer packed;
    packed.setKey(KEY);
    packed.setCompressed(true);
    const QByteArray body = "0123456789abcdef";
    // Well formed up to the trailer: type 9, number 7, payload xy, then zero where the computed
    // checksum is expected.
    const QByteArray badTrailer = TestPeer::be16(9) + TestPeer::be16(7) + "xy" + bytesOf({0, 0});
    // Types 1 and 2 are accepted with no trailer and keep their whole payload, so no two bytes may
    // be cut off as a checksum; type 0 is not exempt. The inflate failure row carries a matching
    // checksum, so it is the deflated data that gets it refused.
    return {
        {"sequenced", plain.sequenced(9, 7, body), false, true, 9, 7, body, nullptr},
        {"deflated with seq", packed.sequenced(9, 0xfffe, body), true, true, 9, 0xfffe, body,
         nullptr},
        {"stored with seq", packed.sequenced(13, 3, "abc"), true, true, 13, 3, "abc", nullptr},
        {"ack", plain.control(21, 5), false, true, 21, -1, TestPeer::be16(5), nullptr},
        {"unwrapped plain", withChecksum(bytesOf({0x34, 0x12}) + body, KEY), false, true, 0x3412,
         -1, body, nullptr},
        {"unwrapped stored", withChecksum(bytesOf({0x34, 0xa5, 0x12}) + body, KEY), true, true,
         0x3412, -1, body, nullptr},
        {"unwrapped deflated",
         withChecksum(bytesOf({0x34, 0x5a}) + TestPeer::deflated(bytesOf({0x12}) + body), KEY),
         true, true, 0x3412, -1, body, nullptr},
        {"response never checked", TestPeer::be16(2) + "abcdefgh", false, true, 2, -1, "abcdefgh",
         nullptr},
        {"request never checked", TestPeer::be16(1) + "abcd", false, true, 1, -1, "abcd", nullptr},
        {"type 0 checked", TestPeer::be16(0) + "abcd" + bytesOf({0, 0}), false, false, 0, -1, "",
         "packet checksum 0 does not match computed checksum"},
        {"checksum mismatch", badTrailer, false, false, 0, -1, "",
         "packet checksum 0 does not match computed checksum"},
        {"wrong key", withChecksum(TestPeer::be16(21) + TestPeer::be16(1), KEY + 1), false, false,
         0, -1, "", "does not match computed checksum"},
        {"invalid flag", packed.datagram(9, TestPeer::be16(1) + "abc", 0x11), true, false, 0, -1,
         "", "invalid compression flag: 0x11"},
        {"inflate failure", withChecksum(TestPeer::be16(9) + bytesOf({0x5a}) + "garbage!", KEY),
         true, false, 0, -1, "", "could not decompress packet"},
        {"one byte", bytesOf({0}), false, false, 0, -1, "", nullptr},
        {"seq type without seq", withChecksum(TestPeer::be16(9) + bytesOf({1}), KEY), false, false,
         0, -1, "", nullptr},
    };
}

} // namespace

TEST(DatagramTest, ParsesAndRejectsReceivedDatagrams)
{
    for (const ParseCase &c : parseCases()) {
        SCOPED_TRACE(c.name);
        DebugCapture capture;
        // Far larger than the datagram because inflated data is written into the same buffer,
        // beyond the received bytes. The constructor gets the capacity, setSize the number of
        // bytes that arrived.
        std::vector<unsigned char> buffer(131072);
        std::memcpy(buffer.data(), c.wire.constData(), c.wire.size());
        Datagram datagram(buffer.data(), unsigned(buffer.size()));
        datagram.setSize(unsigned(c.wire.size()));
        // A wrong verdict ends the whole test here, so later rows do not run; the trace with the
        // row's name tells which one it was.
        ASSERT_EQ(datagram.read(KEY, c.compressed), c.accepted);
        if (c.debug) {
            // Exactly one message is wanted for a reported failure. Rows with a null debug text
            // leave the captured output unchecked.
            ASSERT_EQ(DebugCapture::messages().size(), 1);
            EXPECT_TRUE(DebugCapture::messages().first().contains(c.debug))
                << DebugCapture::messages().first().toStdString();
        }
        if (!c.accepted)
            continue;
        EXPECT_EQ(datagram.type(), c.type);
        // seq is an int so that -1 can mean none while 0 and 65534 remain usable numbers.
        EXPECT_EQ(datagram.hasSeqNum(), c.seq >= 0);
        if (c.seq >= 0) {
            EXPECT_EQ(datagram.seqNum(), c.seq);
        }
        EXPECT_EQ(
            QByteArray(reinterpret_cast<const char *>(datagram.payload()), int(datagram.size())),
            c.payload);
    }
}

// The inflated output holds the sequence number and the body, 2 + 200 = 202 bytes, and starts at
// the first multiple of 16 at or after the datagram's end. The small buffer leaves 100 bytes
// there, so read must fail; the roomy one leaves 300 and read succeeds.
TEST(DatagramTest, InflatesIntoTheBufferPastTheDatagramOnly)
{
    TestPeer packed;
    packed.setCompressed(true);
    const QByteArray body(200, 'z');
    const QByteArray wire = packed.sequenced(9, 1, body);
    // Room for the datagram and its 16-byte aligned end, but not the inflated body.
    std::vector<unsigned char> small(((wire.size() + 15) & ~15) + 100);
    std::memcpy(small.data(), wire.constData(), wire.size());
    Datagram tight(small.data(), unsigned(small.size()));
    tight.setSize(unsigned(wire.size()));
    DebugCapture capture;
    EXPECT_FALSE(tight.read(0, true));

    std::vector<unsigned char> roomy(small.size() + 200);
    std::memcpy(roomy.data(), wire.constData(), wire.size());
    Datagram datagram(roomy.data(), unsigned(roomy.size()));
    datagram.setSize(unsigned(wire.size()));
    ASSERT_TRUE(datagram.read(0, true));
    // The offset points past the two inflated sequence bytes, so it is the offset minus 2 that is
    // aligned.
    EXPECT_EQ((datagram.offset() - 2) % 16, 0u);
    EXPECT_GE(datagram.offset(), unsigned(wire.size()));
    EXPECT_EQ(datagram.size(), 200u);
}

// Sub-packets carry neither flag byte nor checksum, so what follows the type and any sequence
// number is payload. A first byte that is not zero, as in 0x4142, does not make the packet
// unwrapped here. Type 13 with nothing after its number is accepted with an empty payload, while a
// single byte where type 9 needs two is refused.
TEST(DatagramTest, ReadsSubPackets)
{
    struct Case
    {
        QByteArray bytes;
        bool accepted;
        uint16_t type;
        int seq;
        QByteArray payload;
    } cases[] = {
        {TestPeer::be16(21) + TestPeer::be16(4), true, 21, -1, TestPeer::be16(4)},
        {TestPeer::be16(9) + TestPeer::be16(4) + "abc", true, 9, 4, "abc"},
        {TestPeer::be16(13) + TestPeer::be16(4), true, 13, 4, ""},
        {TestPeer::be16(0x4142) + "x", true, 0x4142, -1, "x"},
        {TestPeer::be16(9) + "a", false, 0, -1, ""},
        {bytesOf({0}), false, 0, -1, ""},
    };
    // Taken by non-const reference because the Datagram is given a writable pointer, which
    // QByteArray::data() returns for a non-const array.
    for (Case &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        Datagram datagram(reinterpret_cast<unsigned char *>(c.bytes.data()),
                          unsigned(c.bytes.size()));
        datagram.setSize(unsigned(c.bytes.size()));
        ASSERT_EQ(datagram.readUnwrapped(), c.accepted);
        if (!c.accepted)
            continue;
        EXPECT_FALSE(datagram.unwrapped());
        EXPECT_EQ(datagram.type(), c.type);
        EXPECT_EQ(datagram.hasSeqNum(), c.seq >= 0);
        EXPECT_EQ(
            QByteArray(reinterpret_cast<const char *>(datagram.payload()), int(datagram.size())),
            c.payload);
    }
}

TEST(DatagramTest, AckWithoutKeyIsSixBytes)
{
    unsigned char buffer[4096];
    unsigned char payload[2] = {0, 1};
    Datagram datagram(buffer, sizeof(buffer));
    datagram.setType(21);
    // Two type bytes, two payload bytes and two checksum bytes. An Ack carries its number as
    // payload and has no sequence number of its own.
    ASSERT_TRUE(datagram.write(BufferStream(payload, 2), 0, false));
    const QByteArray head = TestPeer::be16(21) + TestPeer::be16(1);
    const QByteArray expected = head + TestPeer::be16(TestPeer::checksum(head, 0));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(buffer), int(datagram.size())), expected);
}

TEST(DatagramTest, DeflatesOnlyPayloadsAboveTheStoredSize)
{
    const int longest = int(Datagram::MAX_STORED_PAYLOAD);
    struct Case
    {
        int payloadSize;
        bool sequenced;
        int flag;
    } cases[] = {{longest + 1, false, 0x5a}, {longest, false, 0xa5}, {longest + 1, true, 0x5a},
                 {longest, true, 0xa5},      {11, true, 0xa5},       {0, true, 0xa5},
                 {400, true, 0x5a}};
    TestPeer peer;
    peer.setKey(KEY);
    peer.setCompressed(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payloadSize);
        SCOPED_TRACE(c.sequenced);
        QByteArray payload(c.payloadSize, 'p');
        unsigned char buffer[4096];
        Datagram datagram(buffer, sizeof(buffer));
        datagram.setType(c.sequenced ? 9 : 3);
        datagram.setSeqNum(0x0102);
        datagram.setHasSeqNum(c.sequenced);
        ASSERT_TRUE(datagram.write(
            BufferStream(reinterpret_cast<unsigned char *>(payload.data()), payload.size()), KEY,
            true));
        const QByteArray wire(reinterpret_cast<const char *>(buffer), int(datagram.size()));
        const QByteArray expectedBody = (c.sequenced ? TestPeer::be16(0x0102) : "") + payload;
        EXPECT_EQ(uchar(wire[2]), c.flag);
        if (c.flag == 0xa5) {
            EXPECT_EQ(wire.mid(3, wire.size() - 5), expectedBody);
        }
        // Decoded by the peer's own code: checksum, flag, inflated body.
        const TestPeer::Received decoded = peer.decode(wire);
        EXPECT_TRUE(decoded.checksumOk);
        EXPECT_EQ(decoded.flag, c.flag);
        EXPECT_EQ(decoded.hasSeq, c.sequenced);
        if (c.sequenced) {
            EXPECT_EQ(decoded.seq, 0x0102);
        }
        EXPECT_EQ(decoded.payload, payload);
    }
}

TEST(DatagramTest, IncompressiblePayloadThatDoesNotFitDeflatedGoesStored)
{
    // 4089 is the largest sequenced payload for a 4096-byte buffer: 2 type, 1 flag, 2 sequence and
    // 2 checksum bytes take the other 7. The generator's high bits do not compress, so the
    // deflated form would not fit and write has to fall back to storing.
    std::vector<unsigned char> payload(4089);
    uint32_t state = 12345;
    for (unsigned char &b : payload) {
        state = state * 1103515245u + 12345u;
        b = static_cast<unsigned char>(state >> 24);
    }
    unsigned char buffer[4096];
    Datagram datagram(buffer, sizeof(buffer));
    datagram.setType(9);
    datagram.setHasSeqNum(true);
    ASSERT_TRUE(datagram.write(BufferStream(payload.data(), unsigned(payload.size())), 0, true));
    EXPECT_EQ(datagram.size(), 4096u);
    EXPECT_EQ(buffer[2], 0xa5);
    // The payload follows 2 type bytes, the flag and 2 sequence bytes.
    EXPECT_EQ(std::memcmp(buffer + 5, payload.data(), payload.size()), 0);

    // One byte more cannot be sent at all.
    payload.push_back(0);
    EXPECT_FALSE(datagram.write(BufferStream(payload.data(), unsigned(payload.size())), 0, true));
}

TEST(DatagramTest, OneDeflaterServesManyDatagramsAsAFreshOneWould)
{
    // After an incompressible payload that overran the buffer, a stored one and ordinary
    // ones: the kept compressor must start clean every time.
    std::vector<unsigned char> noise(4089);
    uint32_t state = 7;
    for (unsigned char &b : noise) {
        state = state * 1103515245u + 12345u;
        b = static_cast<unsigned char>(state >> 24);
    }
    std::vector<std::vector<unsigned char>> payloads = {
        std::vector<unsigned char>(300, 'a'), noise, std::vector<unsigned char>(5, 'b'),
        std::vector<unsigned char>(40, 'c'), std::vector<unsigned char>(300, 'a')};
    Deflater deflater;
    // Starts at 65534 so that the five datagrams carry 65534, 65535, 0, 1 and 2, taking the
    // increment over the wrap.
    uint16_t seq = 65534;
    for (std::vector<unsigned char> &payload : payloads) {
        SCOPED_TRACE(payload.size());
        unsigned char kept[4096];
        unsigned char fresh[4096];
        Datagram withKept(kept, sizeof(kept));
        Datagram withFresh(fresh, sizeof(fresh));
        for (Datagram *d : {&withKept, &withFresh}) {
            d->setType(9);
            d->setSeqNum(seq);
            d->setHasSeqNum(true);
        }
        const BufferStream stream(payload.data(), unsigned(payload.size()));
        // Both calls get the same input and key and differ just in the fourth argument, so unequal
        // bytes point at state left in the kept compressor.
        ASSERT_TRUE(withKept.write(stream, 0x1234, true, &deflater));
        ASSERT_TRUE(withFresh.write(stream, 0x1234, true));
        ASSERT_EQ(withKept.size(), withFresh.size());
        EXPECT_EQ(std::memcmp(kept, fresh, withKept.size()), 0);
        seq++;
    }
}
