/*
 * Checks a cursor over a byte buffer that the caller owns: reads and writes in both byte orders,
 * strings, bit fields in a little-endian word, and static functions on a raw pointer and offset.
 * The table-driven tests give each operation a fresh stream and compare its result and the offset
 * it leaves. The rule behind the failure cases is that a read or write which doesn't fit fails as
 * a whole, with cursor and buffer left as they were.
 */
#include "core/stream/BufferStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// One read from the start of bytes. Results are widened to unsigned int so that one table holds
// every width, which is why a short 8-bit read shows as 0xFF and a short 16-bit read as 0xFFFF.
struct ReadCase
{
    const char *name;
    Bytes bytes;
    std::function<unsigned int(BufferStream &)> read;
    unsigned int expected;
    unsigned int offsetAfter;
};

TEST(BufferStreamTest, ReadsInBothByteOrdersAndSentinelsWhenShort)
{
    auto r8 = [](BufferStream &s) { return s.read8(); };
    auto be16 = [](BufferStream &s) { return s.readBE16(); };
    auto le16 = [](BufferStream &s) { return s.readLE16(); };
    auto be32 = [](BufferStream &s) { return s.readBE32(); };
    auto le32 = [](BufferStream &s) { return s.readLE32(); };
    // Returns the bits instead of the float, so the comparison is exact: 1.5f is 0x3FC00000. A
    // short float read gives 0, not all ones as the integer reads do.
    auto fp32 = [](BufferStream &s) {
        float value = s.readFP32();
        unsigned int bits;
        std::memcpy(&bits, &value, 4);
        return bits;
    };
    // The value for a short read can also be real data, as a byte 0xFF reads as 0xFF too. What
    // tells them apart is the offset, which moves by the width on success and stays put on
    // failure.
    const ReadCase cases[] = {
        {"read8", {0x7F}, r8, 0x7F, 1},
        {"read8 exhausted", {}, r8, 0xFF, 0},
        {"readBE16", {0x12, 0x34}, be16, 0x1234, 2},
        {"readLE16", {0x12, 0x34}, le16, 0x3412, 2},
        {"readBE16 short", {0x12}, be16, 0xFFFF, 0},
        {"readLE16 short", {0x12}, le16, 0xFFFF, 0},
        {"readBE32", {0x12, 0x34, 0x56, 0x78}, be32, 0x12345678, 4},
        {"readLE32", {0x12, 0x34, 0x56, 0x78}, le32, 0x78563412, 4},
        {"readBE32 short", {1, 2, 3}, be32, 0xFFFFFFFF, 0},
        {"readLE32 short", {1, 2, 3}, le32, 0xFFFFFFFF, 0},
        {"readFP32 1.5", {0x00, 0x00, 0xC0, 0x3F}, fp32, 0x3FC00000, 4},
        {"readFP32 short", {0x00, 0x00, 0xC0}, fp32, 0, 0},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const while the stream works on writable memory, so each case gets a copy.
        // For the empty case data() may be null, which goes with a size of 0.
        Bytes bytes = c.bytes;
        BufferStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()));
        EXPECT_EQ(c.read(stream), c.expected);
        EXPECT_EQ(stream.offset(), c.offsetAfter);
    }
}

TEST(BufferStreamTest, CursorMovesOnlyWithinTheBuffer)
{
    unsigned char bytes[8] = {};
    BufferStream stream(bytes, sizeof(bytes));
    stream.skip(3);
    EXPECT_EQ(stream.offset(), 3u);
    EXPECT_EQ(stream.current(), bytes + 3);
    // Five bytes are left, so a skip of 6 is dropped altogether and not cut down to 5.
    stream.skip(6);
    EXPECT_EQ(stream.offset(), 3u) << "skip beyond left() does nothing";
    // A skip of exactly left() is accepted, so the cursor can stand at the end of the buffer, a
    // place setOffset does not go to.
    stream.skip(stream.left());
    EXPECT_EQ(stream.offset(), 8u);
    EXPECT_EQ(stream.left(), 0u);

    stream.setOffset(8);
    EXPECT_EQ(stream.offset(), 8u) << "unchanged, as setOffset(size) is ignored";
    // Moving away first makes the next call tell: an accepted setOffset(8) would now show as 8
    // instead of 2. The largest offset it takes is size - 1, here 7.
    stream.setOffset(2);
    stream.setOffset(8);
    EXPECT_EQ(stream.offset(), 2u);
    stream.setOffset(7);
    EXPECT_EQ(stream.offset(), 7u);

    // The copy has a cursor of its own: write8 moves it on to 8 while stream stays at 7.
    BufferStream copy = stream;
    copy.write8(0x42);
    EXPECT_EQ(bytes[7], 0x42) << "copies share the buffer";
    EXPECT_EQ(stream.offset(), 7u);
}

// A maxLength of 0 reads up to the NUL, wherever it is, and leaves the cursor just behind it. Any
// other value is the width of a fixed field: the NUL must lie inside it, and the cursor moves over
// the whole field, or to the end of the buffer if the field reaches beyond that. A null expected
// means that the read must fail.
struct CStringCase
{
    const char *name;
    std::string bytes;
    unsigned int maxLength;
    const char *expected;
    unsigned int offsetAfter;
};

TEST(BufferStreamTest, ReadCString)
{
    // The explicit lengths keep the bytes after an embedded NUL, which a plain literal would lose.
    // In the fixed field case 4 + 60 bytes make up the 64-byte field, so the offset becomes 64 and
    // not 4; over the 4 bytes of "ab\0c" the same width stops at 4.
    const CStringCase cases[] = {
        {"to its NUL", std::string("abc\0def", 7), 0, "abc", 4},
        {"empty string", std::string("\0x", 2), 0, "", 1},
        {"no NUL before the end", "abc", 0, nullptr, 0},
        {"fixed field", std::string("abc\0", 4) + std::string(60, 'x') + "yz", 64, "abc", 64},
        {"NUL in the field's last byte", std::string("abc\0z", 5), 4, "abc", 4},
        {"NUL only after the field", std::string("abcd\0", 5), 4, nullptr, 0},
        {"field longer than the buffer", std::string("ab\0c", 4), 64, "ab", 4},
        {"field longer than the buffer, no NUL", "abcd", 64, nullptr, 0},
    };
    for (const CStringCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.bytes;
        BufferStream stream(reinterpret_cast<unsigned char *>(&bytes[0]),
                            static_cast<unsigned int>(bytes.size()));
        const char *text = stream.readCString(c.maxLength);
        if (c.expected) {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.expected);
            // The result points into the stream's buffer and is no copy, so it must not be used
            // after the buffer is gone.
            EXPECT_EQ(text, bytes.data());
        } else {
            EXPECT_EQ(text, nullptr);
        }
        EXPECT_EQ(stream.offset(), c.offsetAfter);
    }
}

struct WriteCase
{
    const char *name;
    unsigned int room;
    std::function<bool(BufferStream &)> write;
    Bytes expected; // empty: the write must fail and leave the buffer alone
};

TEST(BufferStreamTest, WritesInBothByteOrdersAndNothingWhenShort)
{
    const WriteCase cases[] = {
        {"write8", 1, [](BufferStream &s) { return s.write8(0x9A); }, {0x9A}},
        {"writeBE16", 2, [](BufferStream &s) { return s.writeBE16(0x1234); }, {0x12, 0x34}},
        {"writeLE16", 2, [](BufferStream &s) { return s.writeLE16(0x1234); }, {0x34, 0x12}},
        {"writeBE32",
         4,
         [](BufferStream &s) { return s.writeBE32(0x12345678); },
         {0x12, 0x34, 0x56, 0x78}},
        {"writeLE32",
         4,
         [](BufferStream &s) { return s.writeLE32(0x12345678); },
         {0x78, 0x56, 0x34, 0x12}},
        {"writeFP32", 4, [](BufferStream &s) { return s.writeFP32(-2.0f); }, {0, 0, 0, 0xC0}},
        {"write8 full", 0, [](BufferStream &s) { return s.write8(1); }, {}},
        {"writeBE16 short", 1, [](BufferStream &s) { return s.writeBE16(1); }, {}},
        {"writeLE16 short", 1, [](BufferStream &s) { return s.writeLE16(1); }, {}},
        {"writeBE32 short", 3, [](BufferStream &s) { return s.writeBE32(1); }, {}},
        {"writeLE32 short", 3, [](BufferStream &s) { return s.writeLE32(1); }, {}},
        {"writeFP32 short", 3, [](BufferStream &s) { return s.writeFP32(1.0f); }, {}},
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        // One guard byte before and after the writable room.
        Bytes bytes(c.room + 2, 0xAA);
        // The stream covers the front guard and the room, but not the back guard. Starting at
        // offset 1 exposes a write that goes to the buffer's start instead of the cursor. With a
        // room of 3, a 4-byte write finds 3 bytes left and has to fail.
        BufferStream stream(bytes.data(), c.room + 1);
        stream.skip(1);
        const bool ok = c.write(stream);
        EXPECT_EQ(ok, !c.expected.empty());
        // For a failing case nothing is copied in, so wanted stays all 0xAA and a partly done
        // write would show.
        Bytes wanted(c.room + 2, 0xAA);
        std::copy(c.expected.begin(), c.expected.end(), wanted.begin() + 1);
        EXPECT_EQ(bytes, wanted);
        EXPECT_EQ(stream.offset(), 1 + c.expected.size());
    }
}

// With fieldLength 0 the text takes its own length plus a NUL, and a null text counts as empty.
// Otherwise the call claims exactly fieldLength bytes and sets the last one to NUL, so at most
// fieldLength - 1 characters are kept.
struct WriteCStringCase
{
    const char *name;
    const char *text;
    unsigned int fieldLength;
    unsigned int room;
    bool ok;
    Bytes expected; // the room's bytes after the call, starting from all 0xAA
};

TEST(BufferStreamTest, WriteCString)
{
    const unsigned char F = 0xAA;
    // Bytes between the text and the field's last byte are not written: "abc" in a field of 8 sets
    // bytes 0 to 2 and 7, and 3 to 6 keep what they held. The text therefore ends right after its
    // last character only if the buffer was zeroed first, as in the block after the loop.
    const WriteCStringCase cases[] = {
        {"padded field", "abc", 8, 8, true, {'a', 'b', 'c', F, F, F, F, 0}},
        {"truncated to the field", "abcdefgh", 4, 6, true, {'a', 'b', 'c', 0, F, F}},
        {"own length", "abc", 0, 6, true, {'a', 'b', 'c', 0, F, F}},
        {"null text", nullptr, 0, 2, true, {0, F}},
        {"null text, fixed field", nullptr, 3, 3, true, {F, F, 0}},
        {"field beyond the room", "ab", 4, 3, false, {F, F, F}},
        {"own length beyond the room", "abc", 0, 3, false, {F, F, F}},
    };
    for (const WriteCStringCase &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes(c.room, F);
        BufferStream stream(bytes.data(), c.room);
        EXPECT_EQ(stream.writeCString(c.text, c.fieldLength), c.ok);
        EXPECT_EQ(bytes, c.expected);
        // The cursor moves by the field's width, not by the bytes written: 8 for "abc" in a field
        // of 8, 3 + 1 = 4 with length 0, and 1 for a null text.
        const unsigned int advance =
            c.fieldLength ? c.fieldLength : (c.text ? std::strlen(c.text) : 0) + 1;
        EXPECT_EQ(stream.offset(), c.ok ? advance : 0u);
    }

    unsigned char zeroed[10] = {};
    BufferStream stream(zeroed, sizeof(zeroed));
    ASSERT_TRUE(stream.writeCString("abc", 8));
    EXPECT_EQ(Bytes(zeroed, zeroed + 8), (Bytes{'a', 'b', 'c', 0, 0, 0, 0, 0}));
    EXPECT_EQ(stream.offset(), 8u);
}

TEST(BufferStreamTest, BitFields)
{
    // The word at the cursor, not at the buffer's start, is the one used.
    unsigned char bytes[6] = {0xEE, 0xFF, 0x03, 0x00, 0x00, 0xEE};
    BufferStream stream(bytes, sizeof(bytes));
    stream.skip(1);
    // The word at the cursor is FF 03 00 00, or 0x3FF. Its low 10 bits are all ones, which is -1
    // signed and 1023 unsigned; an 11th bit adds a clear sign bit. Arguments are the lowest bit,
    // counted from the least significant, and the number of bits.
    EXPECT_EQ(stream.peekSExtBits(0, 10), -1);
    EXPECT_EQ(stream.peekZExtBits(0, 10), 1023u);
    EXPECT_EQ(stream.peekSExtBits(0, 11), 1023) << "top bit clear: positive";
    EXPECT_EQ(stream.peekZExtBits(8, 4), 3u);
    EXPECT_EQ(stream.offset(), 1u);

    unsigned char word[4] = {};
    BufferStream writer(word, sizeof(word));
    ASSERT_TRUE(writer.putZExtBits(5, 3, 4));
    EXPECT_EQ(BufferStream::readLE32(word, 0), 0x28u);
    // 0xFFFF cut to 2 bits is 3, and 3 << 8 = 0x300 joins the 5 << 3 = 0x28 already there.
    ASSERT_TRUE(writer.putZExtBits(0xFFFF, 8, 2)) << "only the low count bits are stored";
    EXPECT_EQ(BufferStream::readLE32(word, 0), 0x328u);
    // Ten signed bits span -512 to 511. -300 is stored as 1024 - 300 = 724, and the signed read
    // extends it again.
    ASSERT_TRUE(writer.putSExtBits(-300, 12, 10));
    EXPECT_EQ(writer.peekSExtBits(12, 10), -300);
    EXPECT_EQ(writer.peekZExtBits(3, 4), 5u) << "earlier fields survive";
    ASSERT_TRUE(writer.putSExtBits(-1, 24, 4));
    EXPECT_EQ(word[3], 0x0F);
    EXPECT_EQ(writer.offset(), 0u);

    // One bit would fit into three bytes, but the put functions need a whole 4-byte word at the
    // cursor. The fourth byte is outside the stream and shows a write past its end.
    unsigned char three[4] = {0, 0, 0, 0xAA};
    BufferStream shortStream(three, 3);
    EXPECT_FALSE(shortStream.putZExtBits(1, 0, 1));
    EXPECT_FALSE(shortStream.putSExtBits(-1, 0, 8));
    EXPECT_EQ(Bytes(three, three + 4), (Bytes{0, 0, 0, 0xAA}));
}

// These functions get no buffer size, so the caller must keep offset plus width inside the buffer.
// The wider values sit at odd offsets, which means that no alignment may be assumed.
TEST(BufferStreamTest, RawPointerFunctions)
{
    unsigned char bytes[9] = {};
    BufferStream::write8(0x01, bytes, 0);
    BufferStream::writeBE16(0x0203, bytes, 1);
    // The constants are picked so that memory counts up from 1 to 9: in little-endian order
    // 0x07060504 is stored as 4, 5, 6, 7.
    BufferStream::writeLE32(0x07060504, bytes, 3);
    BufferStream::writeLE16(0x0908, bytes, 7);
    EXPECT_EQ(Bytes(bytes, bytes + 9), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(BufferStream::read8(bytes, 8), 9);
    EXPECT_EQ(BufferStream::readBE16(bytes, 1), 0x0203);
    EXPECT_EQ(BufferStream::readLE16(bytes, 1), 0x0302);
    EXPECT_EQ(BufferStream::readBE32(bytes, 3), 0x04050607u);
    EXPECT_EQ(BufferStream::readLE32(bytes, 3), 0x07060504u);
    // Overwrites bytes 5 to 8, so it has to come after the checks that rely on the counting
    // pattern.
    BufferStream::writeBE32(0x0A0B0C0D, bytes, 5);
    EXPECT_EQ(Bytes(bytes + 5, bytes + 9), (Bytes{0x0A, 0x0B, 0x0C, 0x0D}));
    EXPECT_EQ(BufferStream::swap16(0x1234), 0x3412);
}

} // namespace
