/*
 * Builds DDS files in memory by packing pixel codes into 8-byte blocks and putting a 128-byte
 * header in front of them. Callers join blocks in file order and hand them to file(), while
 * solidDXT1() does both steps for one colour. Nothing compares the blocks with the given width and
 * height, so matching them is up to the caller.
 */
#ifndef TARVANE_TESTS_RENDER_DDSBUILDER_H
#define TARVANE_TESTS_RENDER_DDSBUILDER_H

#include <QByteArray>

#include <cstdint>
#include <initializer_list>

// Writes DDS files and S3TC blocks for the tests, independently of the decoder.
namespace dds {

// Low byte first, whatever the byte order of the host.
inline void putU32(QByteArray &out, int offset, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        out[offset + i] = char((value >> (8 * i)) & 0xff);
}

// Red and blue take 0 to 31, green 0 to 63; a larger value spills into the neighbouring field.
// rgb565(31, 0, 0) gives 0xf800.
inline uint16_t rgb565(int r5, int g6, int b5)
{
    return uint16_t((r5 << 11) | (g6 << 5) | b5);
}

// Sixteen 2-bit codes, pixel 0 (top left) in the lowest bits, rows top to bottom.
inline QByteArray colourBlock(uint16_t c0, uint16_t c1, const int codes[16])
{
    QByteArray block(8, '\0');
    block[0] = char(c0 & 0xff);
    block[1] = char(c0 >> 8);
    block[2] = char(c1 & 0xff);
    block[3] = char(c1 >> 8);
    uint32_t bits = 0;
    for (int i = 0; i < 16; i++)
        bits |= uint32_t(codes[i] & 3) << (2 * i);
    putU32(block, 4, bits);
    return block;
}

// Sixteen 3-bit codes packed into 48 bits after the two end points.
inline QByteArray alphaBlock(int a0, int a1, const int codes[16])
{
    QByteArray block(8, '\0');
    block[0] = char(a0);
    block[1] = char(a1);
    uint64_t bits = 0;
    // Codes cross byte borders: code 5 starts at bit 15, so its lowest bit ends byte 1 and the
    // other two begin byte 2.
    for (int i = 0; i < 16; i++)
        bits |= uint64_t(codes[i] & 7) << (3 * i);
    for (int i = 0; i < 6; i++)
        block[2 + i] = char((bits >> (8 * i)) & 0xff);
    return block;
}

inline QByteArray file(uint32_t width, uint32_t height, const char fourCC[4],
                       const QByteArray &blocks, uint32_t linearSize = 0)
{
    QByteArray out(128, '\0');
    out.replace(0, 4, QByteArray("DDS "));
    putU32(out, 4, 124);
    putU32(out, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);
    putU32(out, 12, height);
    putU32(out, 16, width);
    // Zero means the real size of the blocks; another value lets the header disagree with the
    // data.
    putU32(out, 20, linearSize ? linearSize : uint32_t(blocks.size()));
    putU32(out, 76, 32);
    putU32(out, 80, 0x4);
    out.replace(84, 4, fourCC, 4);
    return out + blocks;
}

inline QByteArray solidDXT1(uint32_t width, uint32_t height, uint16_t colour)
{
    const int codes[16] = {};
    QByteArray blocks;
    // Counts whole blocks only: 8 x 8 gives 2 * 2 = 4, and a side below 4 gives none.
    for (uint32_t i = 0; i < (width / 4) * (height / 4); i++)
        blocks += colourBlock(colour, colour, codes);
    return file(width, height, "DXT1", blocks);
}

} // namespace dds

#endif
