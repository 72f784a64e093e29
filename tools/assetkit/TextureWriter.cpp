/*
 * Turns images and index arrays into complete BMP or DDS files in memory. Both BMP encoders start
 * from the same header builder and append their rows after it. The DDS encoder writes its own
 * header, then cuts the image into groups of 16 pixels and hands each to the block encoders.
 * Nothing is kept between calls: the output array is the only thing passed along, and the order of
 * the appends is the file layout.
 */
#include "tools/assetkit/TextureWriter.h"

#include <QtEndian>

#include <algorithm>
#include <climits>

namespace {

void putU16(QByteArray &out, quint16 value)
{
    char b[2];
    qToLittleEndian(value, b);
    out.append(b, 2);
}

void putU32(QByteArray &out, quint32 value)
{
    char b[4];
    qToLittleEndian(value, b);
    out.append(b, 4);
}

// rowBytes is the row length with its padding, so callers must round it up first. Pixel data
// starts after 54 header bytes and the table: a one-entry table gives offset 58. The height is
// stored positive, which in BMP means rows run bottom to top.
QByteArray bmpHeaders(int width, int height, int bitsPerPixel, int tableEntries, int rowBytes)
{
    const quint32 tableBytes = quint32(tableEntries) * 4;
    const quint32 dataOffset = 14 + 40 + tableBytes;
    const quint32 dataBytes = quint32(rowBytes) * quint32(height);
    QByteArray out;
    out.append("BM", 2);
    putU32(out, dataOffset + dataBytes);
    putU32(out, 0);
    putU32(out, dataOffset);
    putU32(out, 40);
    putU32(out, quint32(width));
    putU32(out, quint32(height));
    putU16(out, 1);
    putU16(out, quint16(bitsPerPixel));
    putU32(out, 0); // uncompressed
    putU32(out, dataBytes);
    putU32(out, 2835);
    putU32(out, 2835);
    putU32(out, quint32(tableEntries));
    putU32(out, 0);
    return out;
}

// Squared RGB distance, enough for comparing and at most 195075, so it fits an int. Alpha plays no
// part.
int colourDistance(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

// Weighted average per channel; round adds half the divisor before the integer division. Channels
// 100 and 0 with weights 2 and 1 over 3 give 201 / 3 = 67, against 66 when truncated. The result
// is opaque.
QRgb mix(QRgb a, QRgb b, int wa, int wb, int divisor, bool round)
{
    auto channel = [&](int ca, int cb) {
        const int sum = ca * wa + cb * wb;
        return round ? (sum + divisor / 2) / divisor : sum / divisor;
    };
    return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)),
                channel(qBlue(a), qBlue(b)));
}

// The four colours a block with these end points decodes to, in four-colour mode.
void blockPalette(quint16 c0, quint16 c1, QRgb out[4])
{
    // Blending starts from the expanded 5:6:5 values, not the source pixels, so codes are picked
    // against quantised colours.
    const QRgb a = TextureWriter::fromRgb565(c0), b = TextureWriter::fromRgb565(c1);
    out[0] = a;
    out[1] = b;
    out[2] = mix(a, b, 2, 1, 3, true);
    out[3] = mix(a, b, 1, 2, 3, true);
}

// The end points are the two pixels farthest apart, ordered so that DXT1 stays in
// four-colour mode; equal end points give every pixel code 0.
void encodeColourBlock(const QRgb pixels[16], QByteArray &out)
{
    // Starting at -1 lets the first pair win even when all 16 pixels are equal.
    int first = 0, second = 0, widest = -1;
    for (int i = 0; i < 16; i++) {
        for (int j = i + 1; j < 16; j++) {
            const int d = colourDistance(pixels[i], pixels[j]);
            if (d > widest) {
                widest = d;
                first = i;
                second = j;
            }
        }
    }
    quint16 c0 = TextureWriter::toRgb565(pixels[first]);
    quint16 c1 = TextureWriter::toRgb565(pixels[second]);
    // In DXT1, c0 <= c1 would select the three-colour mode, where code 3 no longer means a blend
    // of the end points.
    if (c0 < c1)
        std::swap(c0, c1);
    quint32 codes = 0;
    // Different pixels can still meet in one 5:6:5 value: reds 255 and 254 both become 31.
    if (c0 != c1) {
        QRgb palette[4];
        blockPalette(c0, c1, palette);
        for (int i = 0; i < 16; i++) {
            int best = 0, bestDistance = INT_MAX;
            for (int k = 0; k < 4; k++) {
                const int d = colourDistance(pixels[i], palette[k]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = k;
                }
            }
            // Pixel 0 takes the lowest two bits; code 2 for pixel 5 sets 2 << 10.
            codes |= quint32(best) << (2 * i);
        }
    }
    putU16(out, c0);
    putU16(out, c1);
    putU32(out, codes);
}

void encodeAlphaBlock(const QRgb pixels[16], QByteArray &out)
{
    // Each bound starts at the opposite extreme, so the first pixel replaces both; a0 ends as the
    // maximum, a1 as the minimum.
    int a0 = 0, a1 = 255;
    for (int i = 0; i < 16; i++) {
        a0 = std::max(a0, qAlpha(pixels[i]));
        a1 = std::min(a1, qAlpha(pixels[i]));
    }
    int values[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    // Codes 2 to 7 step down from a0 towards a1, truncated: for 255 and 0, code 2 is 218 and code
    // 7 is 36. This eight-value scale applies only while a0 > a1; with equal ends the codes stay
    // 0, which selects a0.
    for (int k = 2; k < 8; k++)
        values[k] = ((8 - k) * a0 + (k - 1) * a1) / 7;
    quint64 codes = 0;
    if (a0 > a1) {
        for (int i = 0; i < 16; i++) {
            int best = 0, bestDistance = INT_MAX;
            for (int k = 0; k < 8; k++) {
                const int d = std::abs(values[k] - qAlpha(pixels[i]));
                if (d < bestDistance) {
                    bestDistance = d;
                    best = k;
                }
            }
            // Sixteen 3-bit codes fill 48 bits, hence the 64-bit accumulator and the six bytes
            // written below, lowest first.
            codes |= quint64(best) << (3 * i);
        }
    }
    out.append(char(a0));
    out.append(char(a1));
    for (int i = 0; i < 6; i++)
        out.append(char((codes >> (8 * i)) & 0xFF));
}

} // namespace

// Rounds each channel to the nearest step: red 128 gives 4095 / 255 = 16.
quint16 TextureWriter::toRgb565(QRgb colour)
{
    const int r = (qRed(colour) * 31 + 127) / 255;
    const int g = (qGreen(colour) * 63 + 127) / 255;
    const int b = (qBlue(colour) * 31 + 127) / 255;
    return quint16((r << 11) | (g << 5) | b);
}

// Repeating the top bits in the low ones stretches the range to its full ends: 31 becomes 248 | 7
// = 255, while 16 becomes 132.
QRgb TextureWriter::fromRgb565(quint16 value)
{
    const int r = (value >> 11) & 31, g = (value >> 5) & 63, b = value & 31;
    return qRgb((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}

QByteArray TextureWriter::indexedBmp(int width, int height, const QVector<QRgb> &colorTable,
                                     const QByteArray &indices)
{
    // Rounds up to a multiple of 4: width 5 gives 8 bytes.
    const int rowBytes = (width + 3) & ~3;
    QByteArray out = bmpHeaders(width, height, 8, colorTable.size(), rowBytes);
    for (QRgb colour : colorTable) {
        out.append(char(qBlue(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qRed(colour)));
        out.append(char(0));
    }
    for (int y = height - 1; y >= 0; y--) {
        QByteArray row = indices.mid(y * width, width);
        row.resize(rowBytes);
        for (int x = std::min(width, int(indices.size()) - y * width); x < rowBytes; x++)
            row[x] = 0;
        out.append(row);
    }
    return out;
}

QByteArray TextureWriter::rgbBmp(const QImage &image)
{
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    const int width = source.width(), height = source.height();
    // Three bytes per pixel, then padding: width 3 needs 9 bytes and takes 12.
    const int rowBytes = (width * 3 + 3) & ~3;
    QByteArray out = bmpHeaders(width, height, 24, 0, rowBytes);
    for (int y = height - 1; y >= 0; y--) {
        QByteArray row(rowBytes, 0);
        for (int x = 0; x < width; x++) {
            const QRgb colour = source.pixel(x, y);
            row[x * 3] = char(qBlue(colour));
            row[x * 3 + 1] = char(qGreen(colour));
            row[x * 3 + 2] = char(qRed(colour));
        }
        out.append(row);
    }
    return out;
}

// Every index is 0, the table's only entry.
QByteArray TextureWriter::solidBmp(int width, int height, QRgb colour)
{
    return indexedBmp(width, height, {colour}, QByteArray(width * height, 0));
}

QByteArray TextureWriter::dds(const QImage &image, DXTFormat format)
{
    const int width = image.width(), height = image.height();
    if (width <= 0 || height <= 0 || width % 4 || height % 4)
        return QByteArray();
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    const int blockBytes = format == DXT1 ? 8 : 16;
    // Size of all blocks together: 8 × 8 pixels are 4 blocks, 32 bytes in DXT1 and 64 in DXT5.
    const quint32 linearSize = quint32((width / 4) * (height / 4) * blockBytes);
    QByteArray out("DDS ", 4);
    putU32(out, 124);
    putU32(out, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);
    putU32(out, quint32(height));
    putU32(out, quint32(width));
    putU32(out, linearSize);
    putU32(out, 0); // depth
    putU32(out, 1); // mipmap count
    for (int i = 0; i < 11; i++)
        putU32(out, 0);
    putU32(out, 32); // pixel format size
    putU32(out, 0x4);
    out.append(format == DXT1 ? "DXT1" : "DXT5", 4);
    // Bit count and channel masks, which a four-character code makes unnecessary.
    for (int i = 0; i < 5; i++)
        putU32(out, 0);
    putU32(out, 0x1000); // caps: texture
    for (int i = 0; i < 4; i++)
        putU32(out, 0);
    for (int by = 0; by < height; by += 4) {
        for (int bx = 0; bx < width; bx += 4) {
            QRgb pixels[16];
            // Row by row within the block: pixel 6 is column 2 of row 1.
            for (int i = 0; i < 16; i++)
                pixels[i] = source.pixel(bx + i % 4, by + i / 4);
            // A DXT5 block holds its 8 alpha bytes before the 8 colour bytes.
            if (format == DXT5)
                encodeAlphaBlock(pixels, out);
            encodeColourBlock(pixels, out);
        }
    }
    return out;
}
