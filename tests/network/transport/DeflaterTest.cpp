#include "network/transport/Deflater.h"

#include "core/stream/BufferStream.h"
#include "network/transport/Datagram.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The longest payload a sequenced datagram of the session's 4096-byte send buffer holds.
const unsigned int MAX_PAYLOAD = 4096 - 2 - 1 - 2 - 2;

std::vector<unsigned char> text(unsigned int size)
{
    std::vector<unsigned char> bytes(size);
    for (unsigned int i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>("spawn 12 moves to 40,7 "[i % 23]);
    return bytes;
}

std::vector<unsigned char> noise(unsigned int size)
{
    std::vector<unsigned char> bytes(size);
    uint32_t state = 99;
    for (unsigned char &b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

struct RoundTrip
{
    const char *name;
    std::vector<unsigned char> payload;
    bool repetitive;
    // In a datagram: deflated, or stored because it is short or does not fit deflated.
    bool deflatedInDatagram;
};

std::vector<RoundTrip> roundTrips()
{
    return {
        {"empty", text(0), true, false},        {"one byte", text(1), true, false},
        {"100", text(100), true, true},         {"511", text(511), true, true},
        {"512", text(512), true, true},         {"max", text(MAX_PAYLOAD), true, true},
        {"noise 512", noise(512), false, true}, {"noise max", noise(MAX_PAYLOAD), false, false}};
}

} // namespace

// One kept compressor for every size in turn, each stream read back by plain zlib as any
// peer would: the sequence number first, then the payload.
TEST(DeflaterTest, EverySizeInflatesWithPlainZlib)
{
    Deflater deflater;
    const unsigned char seq[2] = {0xff, 0xfe};
    for (const RoundTrip &c : roundTrips()) {
        SCOPED_TRACE(c.name);
        // Room for the stored blocks an incompressible payload turns into.
        std::vector<unsigned char> out(2 * c.payload.size() + 64);
        unsigned int written = 0;
        ASSERT_TRUE(deflater.deflate(seq, 2, c.payload.data(), unsigned(c.payload.size()),
                                     out.data(), unsigned(out.size()), &written));
        std::vector<unsigned char> back(c.payload.size() + 3);
        uLongf length = uLongf(back.size());
        ASSERT_EQ(uncompress(back.data(), &length, out.data(), written), Z_OK);
        ASSERT_EQ(length, c.payload.size() + 2);
        EXPECT_EQ(std::memcmp(back.data(), seq, 2), 0);
        EXPECT_TRUE(std::equal(c.payload.begin(), c.payload.end(), back.begin() + 2));
        if (c.repetitive && c.payload.size() >= 512) {
            EXPECT_LT(written, c.payload.size() / 4) << "text this repetitive packs well";
        }
    }
}

// The same sizes through the session's writer and reader, compression on: deflated or
// stored, every payload comes back whole under its sequence number.
TEST(DeflaterTest, EverySizeComesBackThroughTheDatagramReader)
{
    Deflater deflater;
    for (const RoundTrip &c : roundTrips()) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> buffer(131072);
        Datagram sent(buffer.data(), 4096);
        sent.setType(9);
        sent.setSeqNum(0x0203);
        sent.setHasSeqNum(true);
        std::vector<unsigned char> payload = c.payload;
        ASSERT_TRUE(sent.write(BufferStream(payload.data(), unsigned(payload.size())), 0x77, true,
                               &deflater));
        EXPECT_EQ(int(buffer[2]), c.deflatedInDatagram ? int(Datagram::FLAG_COMPRESSED)
                                                       : int(Datagram::FLAG_STORED));
        Datagram received(buffer.data(), unsigned(buffer.size()));
        received.setSize(sent.size());
        ASSERT_TRUE(received.read(0x77, true));
        EXPECT_EQ(received.seqNum(), 0x0203);
        ASSERT_EQ(received.size(), c.payload.size());
        EXPECT_TRUE(std::equal(c.payload.begin(), c.payload.end(), received.payload()));
    }
}
