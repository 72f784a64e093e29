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
// The farthest back a deflate match may reach.
const unsigned int WINDOW = 32768;
// Zlib header, one stored block's header, Adler-32.
const unsigned int STORED_OVERHEAD = 2 + 5 + 4;

std::vector<unsigned char> text(unsigned int size)
{
    std::vector<unsigned char> bytes(size);
    for (unsigned int i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>("spawn 12 moves to 40,7 "[i % 23]);
    return bytes;
}

// Random bytes below limit. Below 144 each costs the coder exactly 8 bits, so that a run of
// them codes no larger than stored and a match among them shows in the size.
std::vector<unsigned char> noise(unsigned int size, unsigned int limit = 256)
{
    std::vector<unsigned char> bytes(size);
    uint32_t state = 99;
    for (unsigned char &b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<unsigned char>((state >> 16) % limit);
    }
    return bytes;
}

std::vector<unsigned char> repeated(std::vector<unsigned char> bytes, unsigned int distance,
                                    unsigned int length)
{
    const std::vector<unsigned char> copy(bytes.end() - distance, bytes.end() - distance + length);
    bytes.insert(bytes.end(), copy.begin(), copy.end());
    return bytes;
}

enum class InDatagram
{
    Stored,   // short enough to go stored
    Deflated, // deflated, whether coded or as a stored block
    TooLong,  // does not fit deflated, so it goes stored
    NotSent,  // longer than a datagram
};

struct Case
{
    const char *name;
    std::vector<unsigned char> payload;
    InDatagram inDatagram;
    // Most the stream may take; 0: no bound beyond fitting.
    unsigned int largest;
};

std::vector<Case> cases()
{
    // 300 random bytes and a run, so that the table still holds the random bytes when
    // their repeat comes.
    std::vector<unsigned char> far = noise(300, 144);
    far.resize(WINDOW, 'x');
    std::vector<unsigned char> beyond = noise(300, 144);
    beyond.resize(WINDOW + 1, 'x');
    return {
        {"empty", text(0), InDatagram::Stored, 0},
        {"one byte", text(1), InDatagram::Stored, 0},
        {"eleven bytes", text(11), InDatagram::Deflated, 0},
        {"one byte repeated", std::vector<unsigned char>(MAX_PAYLOAD, 'x'), InDatagram::Deflated,
         // Distance 1 and 258-byte matches throughout: under 3 bytes each.
         2 + 3 * (MAX_PAYLOAD / 258 + 1) + 4 + 4},
        {"258 then 42 at distance 300", repeated(noise(300, 144), 300, 300), InDatagram::Deflated,
         300 + 2 + 4 + 8},
        {"text", text(500), InDatagram::Deflated, 500 / 4},
        {"text at the largest payload", text(MAX_PAYLOAD), InDatagram::Deflated, MAX_PAYLOAD / 8},
        {"noise", noise(512), InDatagram::Deflated, 512 + STORED_OVERHEAD},
        {"noise at the largest payload", noise(MAX_PAYLOAD), InDatagram::TooLong,
         MAX_PAYLOAD + STORED_OVERHEAD},
        // The repeat is coded only when it lies in the window.
        {"match at the farthest distance", repeated(far, WINDOW, 300), InDatagram::NotSent, 700},
        {"match one past the farthest distance", repeated(beyond, WINDOW + 1, 300),
         InDatagram::NotSent, 0},
        {"noise over several stored blocks", noise(70000), InDatagram::NotSent,
         70000 + STORED_OVERHEAD + 5},
    };
}

bool inflatesTo(const unsigned char *stream, unsigned int size, const unsigned char *head,
                unsigned int headSize, const std::vector<unsigned char> &payload)
{
    std::vector<unsigned char> back(headSize + payload.size() + 1);
    uLongf length = uLongf(back.size());
    return uncompress(back.data(), &length, stream, size) == Z_OK &&
           length == headSize + payload.size() && std::equal(head, head + headSize, back.begin()) &&
           std::equal(payload.begin(), payload.end(), back.begin() + headSize);
}

} // namespace

// One kept deflater for every case in turn, with and without a sequence number before the
// payload; each stream read back by plain zlib as any peer would.
TEST(DeflaterTest, EveryCaseInflatesWithPlainZlib)
{
    Deflater deflater;
    const unsigned char seq[2] = {0xff, 0xfe};
    for (const unsigned int headSize : {2u, 0u}) {
        for (const Case &c : cases()) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(headSize);
            std::vector<unsigned char> out(c.payload.size() + 64);
            unsigned int written = 0;
            ASSERT_TRUE(deflater.deflate(seq, headSize, c.payload.data(),
                                         unsigned(c.payload.size()), out.data(),
                                         unsigned(out.size()), &written));
            EXPECT_TRUE(inflatesTo(out.data(), written, seq, headSize, c.payload));
            if (c.largest) {
                EXPECT_LE(written, c.largest + headSize);
            }
        }
    }
}

// Given exactly the room the stream needs, the same stream; given a byte less, a refusal that
// leaves every byte past that room as it was.
TEST(DeflaterTest, ARoomOneByteShortIsRefusedWithoutWritingPastIt)
{
    Deflater deflater;
    const unsigned char seq[2] = {0x01, 0x02};
    const unsigned char GUARD = 0xcd;
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const unsigned int size = unsigned(c.payload.size());
        std::vector<unsigned char> roomy(size + 64);
        unsigned int needed = 0;
        ASSERT_TRUE(deflater.deflate(seq, 2, c.payload.data(), size, roomy.data(),
                                     unsigned(roomy.size()), &needed));
        std::vector<unsigned char> exact(needed + 16, GUARD);
        unsigned int written = 0;
        ASSERT_TRUE(
            deflater.deflate(seq, 2, c.payload.data(), size, exact.data(), needed, &written));
        EXPECT_EQ(written, needed);
        EXPECT_TRUE(std::equal(exact.begin(), exact.begin() + needed, roomy.begin()));
        EXPECT_TRUE(std::all_of(exact.begin() + needed, exact.end(),
                                [&](unsigned char b) { return b == GUARD; }));

        std::vector<unsigned char> tight(needed + 16, GUARD);
        EXPECT_FALSE(
            deflater.deflate(seq, 2, c.payload.data(), size, tight.data(), needed - 1, &written));
        EXPECT_EQ(written, 0u);
        EXPECT_TRUE(std::all_of(tight.begin() + needed - 1, tight.end(),
                                [&](unsigned char b) { return b == GUARD; }));
    }
}

// The cases a datagram holds, through the session's writer and reader with compression on:
// deflated or stored, every payload comes back whole under its sequence number.
TEST(DeflaterTest, EveryCaseComesBackThroughTheDatagramReader)
{
    Deflater deflater;
    for (const Case &c : cases()) {
        if (c.inDatagram == InDatagram::NotSent)
            continue;
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> buffer(131072);
        Datagram sent(buffer.data(), 4096);
        sent.setType(9);
        sent.setSeqNum(0x0203);
        sent.setHasSeqNum(true);
        std::vector<unsigned char> payload = c.payload;
        ASSERT_TRUE(sent.write(BufferStream(payload.data(), unsigned(payload.size())), 0x77, true,
                               &deflater));
        EXPECT_EQ(int(buffer[2]), c.inDatagram == InDatagram::Deflated
                                      ? int(Datagram::FLAG_COMPRESSED)
                                      : int(Datagram::FLAG_STORED));
        Datagram received(buffer.data(), unsigned(buffer.size()));
        received.setSize(sent.size());
        ASSERT_TRUE(received.read(0x77, true));
        EXPECT_EQ(received.seqNum(), 0x0203);
        ASSERT_EQ(received.size(), c.payload.size());
        EXPECT_TRUE(std::equal(c.payload.begin(), c.payload.end(), received.payload()));
    }
}
