/*
 * Decodes block-compressed DDS textures into plain images on the CPU. loadTextureDDS() checks the
 * header and the data size, then walks the 4×4 pixel blocks row by row. For each block the helpers
 * build a small palette from two stored endpoints, look up a code per pixel, and fill sixteen
 * colours that are copied into the image. The output image is assigned only on success.
 */
#include "render/Material.h"

#include <QDebug>

#include <cstdint>
#include <cstring>

namespace {

// The 4 magic bytes plus the 124-byte header, whose size field is checked below.
const unsigned DDS_HEADER_SIZE = 128;
const uint32_t DDSD_CAPS = 0x1;
const uint32_t DDSD_PIXELFORMAT = 0x1000;
const uint32_t DDSD_LINEARSIZE = 0x80000;
const uint32_t DDPF_FOURCC = 0x4;

uint32_t readU32(const unsigned char *p)
{
    // Assembled byte by byte, so neither the alignment of p nor the host's byte order matters. The
    // casts come before the shifts because a byte of 128 or more shifted by 24 would not fit a
    // signed int.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t readU16(const unsigned char *p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

struct Colour
{
    int r, g, b, a;
};

Colour expand565(uint16_t c)
{
    int r = (c >> 11) & 0x1f;
    int g = (c >> 5) & 0x3f;
    int b = c & 0x1f;
    // The top bits are repeated in the low ones so that the full range is reached: red 31 gives
    // 248 | 7 = 255, and 0 stays 0.
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255};
}

// c0 + round(k × (c1 − c0) / 3).
int third(int c0, int c1, int k)
{
    int num = k * (c1 - c0);
    // Division truncates toward zero, so the sign is handled apart to round both directions alike.
    // From 255 to 0 with k = 1, num is -255, rounded is -85 and the result 170.
    int rounded = num >= 0 ? (num + 1) / 3 : -((-num + 1) / 3);
    return c0 + rounded;
}

void decodeColourBlock(const unsigned char *block, bool allowThreeColour, Colour out[16])
{
    uint16_t c0 = readU16(block);
    uint16_t c1 = readU16(block + 2);
    Colour palette[4];
    palette[0] = expand565(c0);
    palette[1] = expand565(c1);
    const Colour &p0 = palette[0];
    const Colour &p1 = palette[1];
    // The order of the raw 16-bit endpoints selects the mode: c0 above c1 means four opaque
    // colours, otherwise three and a transparent one. Callers whose format stores alpha separately
    // pass false and get four colours in either order.
    if (!allowThreeColour || c0 > c1) {
        palette[2] = {third(p0.r, p1.r, 1), third(p0.g, p1.g, 1), third(p0.b, p1.b, 1), 255};
        palette[3] = {third(p0.r, p1.r, 2), third(p0.g, p1.g, 2), third(p0.b, p1.b, 2), 255};
    } else {
        palette[2] = {(p0.r + p1.r + 1) / 2, (p0.g + p1.g + 1) / 2, (p0.b + p1.b + 1) / 2, 255};
        palette[3] = {255, 255, 255, 0};
    }
    uint32_t codes = readU32(block + 4);
    // Two bits per pixel, pixel 0 in the lowest.
    for (int i = 0; i < 16; i++)
        out[i] = palette[(codes >> (2 * i)) & 3];
}

void decodeAlphaBlock(const unsigned char *block, Colour out[16])
{
    int a0 = block[0];
    int a1 = block[1];
    int values[8];
    values[0] = a0;
    values[1] = a1;
    // Endpoint order selects the mode here too: six interpolated steps, or four plus exact 0 and
    // 255. With a0 = 255 and a1 = 0, values[2] is 1530 / 7 = 218.
    if (a0 > a1) {
        for (int k = 2; k < 8; k++)
            values[k] = ((8 - k) * a0 + (k - 1) * a1) / 7;
    } else {
        for (int k = 2; k < 6; k++)
            values[k] = ((6 - k) * a0 + (k - 1) * a1) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    // Sixteen 3-bit codes fill 48 bits, more than a 32-bit integer holds.
    uint64_t codes = 0;
    for (int i = 0; i < 6; i++)
        codes |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; i++)
        out[i].a = values[(codes >> (3 * i)) & 7];
}

// Sixteen explicit 4-bit alpha values, pixel 0 in the low half of the first byte.
void decodeExplicitAlphaBlock(const unsigned char *block, Colour out[16])
{
    for (int i = 0; i < 16; i++) {
        const int nibble = (block[i / 2] >> (4 * (i % 2))) & 0xf;
        // Stretches 0–15 to 0–255, since 15 × 17 = 255.
        out[i].a = nibble * 17;
    }
}

enum class Format
{
    DXT1,
    DXT3,
    DXT5
};

} // namespace

int Material::width() const
{
    return m_images.isEmpty() ? 0 : m_images.first().width();
}

int Material::height() const
{
    return m_images.isEmpty() ? 0 : m_images.first().height();
}

bool Material::loadTextureDDS(const char *data, unsigned size, QImage &out)
{
    // This also keeps the later subtractions of the header size from wrapping below zero.
    if (!data || size < DDS_HEADER_SIZE)
        return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    uint32_t flags = readU32(bytes + 8);
    const uint32_t requiredFlags = DDSD_CAPS | DDSD_PIXELFORMAT | DDSD_LINEARSIZE;
    if (memcmp(bytes, "DDS ", 4) != 0 || readU32(bytes + 4) != 124 ||
        (flags & requiredFlags) != requiredFlags || readU32(bytes + 20) > size - DDS_HEADER_SIZE)
        return false;
    uint32_t height = readU32(bytes + 12);
    uint32_t width = readU32(bytes + 16);

    Format format;
    const bool fourCC = (readU32(bytes + 80) & DDPF_FOURCC) != 0;
    if (fourCC && memcmp(bytes + 84, "DXT1", 4) == 0) {
        format = Format::DXT1;
    } else if (fourCC && memcmp(bytes + 84, "DXT3", 4) == 0) {
        format = Format::DXT3;
    } else if (fourCC && memcmp(bytes + 84, "DXT5", 4) == 0) {
        format = Format::DXT5;
    } else {
        qDebug() << "DDS format not supported / not implemented";
        return false;
    }
    // Only whole blocks are decoded, so sizes that are not multiples of 4 are refused.
    if (width == 0 || height == 0 || (width % 4) != 0 || (height % 4) != 0)
        return false;

    // The blocks of the largest level must lie inside the file, whatever its header claims.
    const uint64_t blockSize = format == Format::DXT1 ? 8 : 16;
    // 64-bit counts keep the product below from wrapping. A 256×128 DXT1 image needs 64 × 32 × 8 =
    // 16384 bytes.
    const uint64_t blocksX = width / 4;
    const uint64_t blocksY = height / 4;
    if (blocksX * blocksY * blockSize > size - DDS_HEADER_SIZE)
        return false;

    QImage image(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    const unsigned char *block = bytes + DDS_HEADER_SIZE;
    Colour pixels[16];
    for (uint64_t by = 0; by < blocksY; by++) {
        for (uint64_t bx = 0; bx < blocksX; bx++) {
            if (format == Format::DXT5) {
                // Colour comes first because it writes all four channels; the alpha step then
                // replaces only a.
                decodeColourBlock(block + 8, false, pixels);
                decodeAlphaBlock(block, pixels);
            } else if (format == Format::DXT3) {
                decodeColourBlock(block + 8, false, pixels);
                decodeExplicitAlphaBlock(block, pixels);
            } else {
                decodeColourBlock(block, true, pixels);
            }
            block += blockSize;
            for (int y = 0; y < 4; y++) {
                // A block is 4 pixels of 4 bytes wide, hence 16 bytes per bx.
                auto *row = image.scanLine(int(by * 4 + y)) + bx * 16;
                for (int x = 0; x < 4; x++) {
                    const Colour &c = pixels[y * 4 + x];
                    row[x * 4 + 0] = uchar(c.r);
                    row[x * 4 + 1] = uchar(c.g);
                    row[x * 4 + 2] = uchar(c.b);
                    row[x * 4 + 3] = uchar(c.a);
                }
            }
        }
    }
    out = image;
    return true;
}
