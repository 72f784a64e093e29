#include "network/transport/Deflater.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// 16 KiB of table: a datagram of a few hundred bytes seldom loses a match to a collision.
const unsigned int HASH_BITS = 12;
const unsigned int HASH_SIZE = 1u << HASH_BITS;
const unsigned int MIN_MATCH = 4;
const unsigned int MAX_MATCH = 258;
const unsigned int MAX_DISTANCE = 32768;
const unsigned int MAX_STORED_BLOCK = 65535;
// Far beyond any datagram; keeps every table value of one call within 32 bits.
const unsigned int MAX_MATCHED_INPUT = 1u << 30;
// Deflate with a window of up to 32 KiB, no dictionary, and the check bits that make the two
// bytes a multiple of 31.
const unsigned char ZLIB_HEADER[2] = {0x78, 0x01};
const unsigned int ADLER_SIZE = 4;
const unsigned int STORED_BLOCK_HEADER = 5;
// BFINAL set, BTYPE 01: fixed Huffman codes.
const uint32_t FIXED_BLOCK_HEADER = 3;
const unsigned int FIXED_BLOCK_HEADER_BITS = 3;
const unsigned int END_OF_BLOCK = 256;

constexpr unsigned short LENGTH_BASE[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                            15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                            67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr unsigned char LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr unsigned short DISTANCE_BASE[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr unsigned char DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                              6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Huffman codes go into the bit stream from their most significant bit on.
constexpr uint32_t reversed(uint32_t code, unsigned int bits)
{
    uint32_t out = 0;
    for (unsigned int i = 0; i < bits; ++i)
        out |= ((code >> i) & 1u) << (bits - 1 - i);
    return out;
}

// A code as the bit stream takes it, in the low 16 bits, and its length in bits above them.
constexpr uint32_t fixedLiteralCode(unsigned int symbol)
{
    if (symbol < 144)
        return reversed(0x30 + symbol, 8) | 8u << 16;
    if (symbol < 256)
        return reversed(0x190 + symbol - 144, 9) | 9u << 16;
    if (symbol < 280)
        return reversed(symbol - 256, 7) | 7u << 16;
    return reversed(0xc0 + symbol - 280, 8) | 8u << 16;
}

struct FixedCodes
{
    // Literal bytes and the end of the block.
    uint32_t literal[END_OF_BLOCK + 1];
    // Every match length with its symbol and extra bits joined into one code.
    uint32_t length[MAX_MATCH + 1];
    // Distance symbols, five bits each; the count includes the extra bits.
    uint32_t distance[30];
    // The symbol of distance - 1: below 256 directly, above by its bits from the 8th up.
    unsigned char distanceSymbol[512];
};

constexpr FixedCodes makeFixedCodes()
{
    FixedCodes codes{};
    for (unsigned int symbol = 0; symbol <= END_OF_BLOCK; ++symbol)
        codes.literal[symbol] = fixedLiteralCode(symbol);
    for (unsigned int i = 0; i < 29; ++i) {
        const uint32_t symbol = fixedLiteralCode(257 + i);
        const uint32_t symbolBits = symbol >> 16;
        // 258 has a symbol of its own although the one before could carry it.
        const unsigned int last = i + 1 < 29 ? LENGTH_BASE[i + 1] - 1u : LENGTH_BASE[i];
        for (unsigned int length = LENGTH_BASE[i]; length <= last; ++length)
            codes.length[length] = (symbol & 0xffff) | (length - LENGTH_BASE[i]) << symbolBits |
                                   (symbolBits + LENGTH_EXTRA[i]) << 16;
    }
    for (unsigned int i = 0; i < 30; ++i) {
        codes.distance[i] = reversed(i, 5) | (5u + DISTANCE_EXTRA[i]) << 16;
        const unsigned int first = DISTANCE_BASE[i] - 1u;
        const unsigned int end = first + (1u << DISTANCE_EXTRA[i]);
        for (unsigned int x = first; x < end; x += x < 256 ? 1 : 128)
            codes.distanceSymbol[x < 256 ? x : 256 + (x >> 7)] = static_cast<unsigned char>(i);
    }
    return codes;
}

constexpr FixedCodes CODES = makeFixedCodes();

uint32_t read32(const unsigned char *p)
{
    uint32_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

uint32_t hashOf(uint32_t word)
{
    return (word * 2654435761u) >> (32 - HASH_BITS);
}

// How far a and b agree, from MIN_MATCH (known to agree) up to limit.
unsigned int matchLength(const unsigned char *a, const unsigned char *b, unsigned int limit)
{
    unsigned int length = MIN_MATCH;
    while (length + 8 <= limit && std::memcmp(a + length, b + length, 8) == 0)
        length += 8;
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

// Collects codes in a 64-bit word and writes whole bytes, never at or past end.
class BitWriter
{
public:
    BitWriter(unsigned char *out, unsigned char *end) : m_out(out), m_end(end) {}

    unsigned char *position() const { return m_out; }
    unsigned int pending() const { return m_count; }

    void put(uint32_t code) { put(code & 0xffff, code >> 16); }
    void put(uint64_t bits, unsigned int count)
    {
        m_bits |= bits << m_count;
        m_count += count;
    }

    // Writes the whole bytes collected; false when they do not fit.
    bool flush()
    {
        if (m_end - m_out >= 8) {
            for (unsigned int i = 0; i < 8; ++i)
                m_out[i] = static_cast<unsigned char>(m_bits >> (8 * i));
            m_out += m_count >> 3;
            m_bits >>= m_count & ~7u;
            m_count &= 7;
            return true;
        }
        for (; m_count >= 8; m_count -= 8) {
            if (m_out == m_end)
                return false;
            *m_out++ = static_cast<unsigned char>(m_bits);
            m_bits >>= 8;
        }
        return true;
    }

    // Pads to a byte boundary with zero bits and writes the rest.
    bool finish()
    {
        m_count = (m_count + 7) & ~7u;
        return flush();
    }

    bool putBigEndian32(uint32_t value)
    {
        if (m_end - m_out < 4)
            return false;
        for (int shift = 24; shift >= 0; shift -= 8)
            *m_out++ = static_cast<unsigned char>(value >> shift);
        return true;
    }

private:
    unsigned char *m_out;
    unsigned char *m_end;
    uint64_t m_bits = 0;
    unsigned int m_count = 0;
};

// Room for one more code of up to 31 bits after pending() stays below 32.
const unsigned int FLUSH_AT = 32;

uint32_t adlerOf(const unsigned char *head, unsigned int headSize, const unsigned char *data,
                 unsigned int dataSize)
{
    uLong adler = adler32(0L, Z_NULL, 0);
    // zlib starts afresh on a null buffer, so an empty part is left out.
    if (headSize)
        adler = adler32(adler, head, headSize);
    if (dataSize)
        adler = adler32(adler, data, dataSize);
    return static_cast<uint32_t>(adler);
}

void writeStored(const unsigned char *head, unsigned int headSize, const unsigned char *data,
                 uint64_t total, uint32_t adler, unsigned char *out)
{
    std::memcpy(out, ZLIB_HEADER, sizeof(ZLIB_HEADER));
    out += sizeof(ZLIB_HEADER);
    uint64_t left = total;
    do {
        const unsigned int size =
            static_cast<unsigned int>(std::min<uint64_t>(left, MAX_STORED_BLOCK));
        left -= size;
        out[0] = left ? 0 : 1;
        out[1] = static_cast<unsigned char>(size);
        out[2] = static_cast<unsigned char>(size >> 8);
        out[3] = static_cast<unsigned char>(~size);
        out[4] = static_cast<unsigned char>(~size >> 8);
        out += STORED_BLOCK_HEADER;
        const unsigned int fromHead = std::min(size, headSize);
        if (fromHead) {
            std::memcpy(out, head, fromHead);
            head += fromHead;
            headSize -= fromHead;
        }
        if (size > fromHead) {
            std::memcpy(out + fromHead, data, size - fromHead);
            data += size - fromHead;
        }
        out += size;
    } while (left);
    for (int shift = 24; shift >= 0; shift -= 8)
        *out++ = static_cast<unsigned char>(adler >> shift);
}

} // namespace

Deflater::Deflater() : m_table(new uint32_t[HASH_SIZE]()), m_base(1) {}

Deflater::~Deflater() = default;

bool Deflater::deflate(const unsigned char *head, unsigned int headSize, const unsigned char *data,
                       unsigned int dataSize, unsigned char *out, unsigned int outSize,
                       unsigned int *written)
{
    *written = 0;
    const uint64_t total = uint64_t(headSize) + dataSize;
    const uint64_t blocks = total ? (total + MAX_STORED_BLOCK - 1) / MAX_STORED_BLOCK : 1;
    const uint64_t storedSize =
        sizeof(ZLIB_HEADER) + STORED_BLOCK_HEADER * blocks + total + ADLER_SIZE;
    const uint32_t adler = adlerOf(head, headSize, data, dataSize);
    // Coded only when that comes out smaller than stored.
    const unsigned int codedRoom =
        static_cast<unsigned int>(std::min<uint64_t>(outSize, storedSize - 1));
    if (dataSize <= MAX_MATCHED_INPUT &&
        deflateFixed(head, headSize, data, dataSize, adler, out, codedRoom, written))
        return true;
    *written = 0;
    if (storedSize > outSize)
        return false;
    writeStored(head, headSize, data, total, adler, out);
    *written = static_cast<unsigned int>(storedSize);
    return true;
}

void Deflater::advanceBase(unsigned int dataSize)
{
    if (m_base > std::numeric_limits<uint32_t>::max() - dataSize) {
        std::fill(m_table.get(), m_table.get() + HASH_SIZE, 0u);
        m_base = 1;
    }
}

bool Deflater::deflateFixed(const unsigned char *head, unsigned int headSize,
                            const unsigned char *data, unsigned int dataSize, uint32_t adler,
                            unsigned char *out, unsigned int outSize, unsigned int *written)
{
    if (outSize < sizeof(ZLIB_HEADER))
        return false;
    std::memcpy(out, ZLIB_HEADER, sizeof(ZLIB_HEADER));
    BitWriter writer(out + sizeof(ZLIB_HEADER), out + outSize);
    writer.put(FIXED_BLOCK_HEADER, FIXED_BLOCK_HEADER_BITS);
    for (unsigned int i = 0; i < headSize; ++i) {
        writer.put(CODES.literal[head[i]]);
        if (writer.pending() >= FLUSH_AT && !writer.flush())
            return false;
    }
    advanceBase(dataSize);
    const uint32_t base = m_base;
    m_base += dataSize;
    uint32_t *table = m_table.get();
    unsigned int pos = 0;
    while (pos + MIN_MATCH <= dataSize) {
        const uint32_t word = read32(data + pos);
        uint32_t &slot = table[hashOf(word)];
        const uint32_t entry = slot;
        slot = base + pos;
        const unsigned int distance = pos - (entry - base);
        if (entry >= base && distance <= MAX_DISTANCE && read32(data + pos - distance) == word) {
            const unsigned int length =
                matchLength(data + pos - distance, data + pos, std::min(MAX_MATCH, dataSize - pos));
            const unsigned int x = distance - 1;
            const unsigned int symbol = CODES.distanceSymbol[x < 256 ? x : 256 + (x >> 7)];
            const uint32_t code = CODES.distance[symbol];
            writer.put(CODES.length[length]);
            writer.put((code & 0xffff) | uint64_t(x - (DISTANCE_BASE[symbol] - 1u)) << 5,
                       code >> 16);
            pos += length;
        } else {
            writer.put(CODES.literal[data[pos]]);
            ++pos;
        }
        if (writer.pending() >= FLUSH_AT && !writer.flush())
            return false;
    }
    for (; pos < dataSize; ++pos) {
        writer.put(CODES.literal[data[pos]]);
        if (writer.pending() >= FLUSH_AT && !writer.flush())
            return false;
    }
    writer.put(CODES.literal[END_OF_BLOCK]);
    if (!writer.finish() || !writer.putBigEndian32(adler))
        return false;
    *written = static_cast<unsigned int>(writer.position() - out);
    return true;
}
