/*
 * Turns the bytes of a BMP or DDS file into a QImage, or gives a reason for refusing them. The
 * header is read first: the leading bytes pick the format and the size is bounded, so the budget
 * claim and the decoders work from a checked width and height. Qt decodes bitmaps, while DXT data
 * is unpacked here block by block, the colours of a block first and then any separate alpha over
 * them. The decoded size is compared with the header's before the caller's image is written, so a
 * failure leaves that image untouched.
 */
#include "render/TextureFile.h"

#include "core/stream/LoadBudget.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

const int FILE_HEADER = 14;
const quint32 CORE_HEADER = 12;
const quint32 INFO_HEADER = 40;
const quint32 RLE8 = 1;
const quint32 RLE4 = 2;
const int DDS_HEADER = 128;

// Reads at a byte offset without a bounds check, so callers compare the data's size with the
// header length first.
quint32 u32(const QByteArray &data, int at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

quint16 u16(const QByteArray &data, int at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

// The DDS header's flags that every file the decoder reads has.
const quint32 DDSD_CAPS = 0x1;
const quint32 DDSD_PIXELFORMAT = 0x1000;
const quint32 DDSD_LINEARSIZE = 0x80000;
const quint32 DDPF_FOURCC = 0x4;

struct Colour
{
    int r, g, b, a;
};

// Widens each channel to 8 bits by repeating its top bits in the low ones, so that full intensity
// stays full: a 5-bit 31 becomes 248 | 7 = 255, where a plain shift would stop at 248.
Colour expand565(quint16 c)
{
    const int r = (c >> 11) & 0x1f;
    const int g = (c >> 5) & 0x3f;
    const int b = c & 0x1f;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255};
}

// c0 + round(k × (c1 − c0) / 3).
int third(int c0, int c1, int k)
{
    const int num = k * (c1 - c0);
    // Integer division truncates toward zero, so the sign is handled apart to round both
    // directions alike. From 255 to 0 with k = 1, num is -255, the step is -(256 / 3) = -85 and
    // the result 170.
    const int rounded = num >= 0 ? (num + 1) / 3 : -((-num + 1) / 3);
    return c0 + rounded;
}

// Builds a four-entry palette from two 565 end colours and picks one entry per pixel. Writes all
// 16 pixels including their alpha, so a separate alpha block has to be decoded afterwards.
void decodeColourBlock(const uchar *block, bool allowThreeColour, Colour out[16])
{
    const quint16 c0 = qFromLittleEndian<quint16>(block);
    const quint16 c1 = qFromLittleEndian<quint16>(block + 2);
    Colour palette[4];
    palette[0] = expand565(c0);
    palette[1] = expand565(c1);
    const Colour &p0 = palette[0];
    const Colour &p1 = palette[1];
    // The order of the packed end colours selects the mode: c0 > c1 gives two colours in between,
    // otherwise there is one midpoint and a fully transparent entry. DXT3 and DXT5 pass false and
    // get four opaque colours in either order.
    if (!allowThreeColour || c0 > c1) {
        palette[2] = {third(p0.r, p1.r, 1), third(p0.g, p1.g, 1), third(p0.b, p1.b, 1), 255};
        palette[3] = {third(p0.r, p1.r, 2), third(p0.g, p1.g, 2), third(p0.b, p1.b, 2), 255};
    } else {
        palette[2] = {(p0.r + p1.r + 1) / 2, (p0.g + p1.g + 1) / 2, (p0.b + p1.b + 1) / 2, 255};
        palette[3] = {255, 255, 255, 0};
    }
    // Two bits per pixel, pixel 0 in the lowest: pixel 5 uses bits 10 and 11.
    const quint32 codes = qFromLittleEndian<quint32>(block + 4);
    for (int i = 0; i < 16; i++)
        out[i] = palette[(codes >> (2 * i)) & 3];
}

// Replaces only the alpha of pixels whose colours are already there. The order of the two end
// values selects eight interpolated steps, or six plus exact 0 and 255.
void decodeAlphaBlock(const uchar *block, Colour out[16])
{
    const int a0 = block[0];
    const int a1 = block[1];
    int values[8];
    values[0] = a0;
    values[1] = a1;
    if (a0 > a1) {
        // The weights add up to 7, so the values run evenly from a0 to a1: with 255 and 0, k = 2
        // gives 6 * 255 / 7 = 218 and k = 7 gives 36.
        for (int k = 2; k < 8; k++)
            values[k] = ((8 - k) * a0 + (k - 1) * a1) / 7;
    } else {
        for (int k = 2; k < 6; k++)
            values[k] = ((6 - k) * a0 + (k - 1) * a1) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    // The 16 three-bit codes fill 48 bits and cross byte borders, so the six bytes are joined into
    // one integer, lowest byte first, before they are split.
    quint64 codes = 0;
    for (int i = 0; i < 6; i++)
        codes |= quint64(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; i++)
        out[i].a = values[(codes >> (3 * i)) & 7];
}

// Sixteen explicit 4-bit alpha values, pixel 0 in the low half of the first byte.
void decodeExplicitAlphaBlock(const uchar *block, Colour out[16])
{
    for (int i = 0; i < 16; i++) {
        const int nibble = (block[i / 2] >> (4 * (i % 2))) & 0xf;
        // Multiplying by 17 repeats the nibble in both halves of the byte, so 15 becomes 255 and 8
        // becomes 136.
        out[i].a = nibble * 17;
    }
}

enum class DXT
{
    DXT1,
    DXT3,
    DXT5
};

// Decodes one 4 x 4 block into the image at (x, y).
void decodeBlock(DXT format, const uchar *block, QImage &image, int x, int y)
{
    Colour pixels[16];
    if (format == DXT::DXT5) {
        // The colour half follows the 8 alpha bytes. It must be decoded first, because it sets
        // every alpha to 255 and would wipe out the values of the alpha half.
        decodeColourBlock(block + 8, false, pixels);
        decodeAlphaBlock(block, pixels);
    } else if (format == DXT::DXT3) {
        decodeColourBlock(block + 8, false, pixels);
        decodeExplicitAlphaBlock(block, pixels);
    } else {
        decodeColourBlock(block, true, pixels);
    }
    for (int row = 0; row < 4; row++) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y + row)) + x;
        for (int column = 0; column < 4; column++) {
            const Colour &c = pixels[row * 4 + column];
            line[column] = qRgba(c.r, c.g, c.b, c.a);
        }
    }
}

// The largest level of a DXT1, DXT3 or DXT5 file, its rows in stored order, which is top
// row first.
bool decodeDXT(const QByteArray &data, QImage *out)
{
    const quint32 size = quint32(data.size());
    // Covers all the fixed offsets read below and keeps the unsigned size - DDS_HEADER from
    // wrapping around.
    if (size < quint32(DDS_HEADER))
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const quint32 flags = u32(data, 8);
    const quint32 requiredFlags = DDSD_CAPS | DDSD_PIXELFORMAT | DDSD_LINEARSIZE;
    if (memcmp(bytes, "DDS ", 4) != 0 || u32(data, 4) != 124 ||
        (flags & requiredFlags) != requiredFlags || u32(data, 20) > size - DDS_HEADER)
        return false;
    const quint32 height = u32(data, 12);
    const quint32 width = u32(data, 16);

    DXT format;
    const bool fourCC = (u32(data, 80) & DDPF_FOURCC) != 0;
    if (fourCC && memcmp(bytes + 84, "DXT1", 4) == 0) {
        format = DXT::DXT1;
    } else if (fourCC && memcmp(bytes + 84, "DXT3", 4) == 0) {
        format = DXT::DXT3;
    } else if (fourCC && memcmp(bytes + 84, "DXT5", 4) == 0) {
        format = DXT::DXT5;
    } else {
        qDebug() << "DDS format not supported / not implemented";
        return false;
    }
    // decodeBlock writes full 4 x 4 blocks without clipping, so a side that is not a multiple of 4
    // would make it write outside the image.
    if (width == 0 || height == 0 || (width % 4) != 0 || (height % 4) != 0)
        return false;

    // The blocks of the largest level must lie inside the file, whatever its header claims.
    const quint64 blockSize = format == DXT::DXT1 ? 8 : 16;
    // Counted in 64 bits so that the product cannot wrap for any 32-bit sides. A 256 x 256 DXT1
    // level needs 64 * 64 * 8 = 32768 bytes, a DXT5 one twice that.
    const quint64 blocksX = width / 4;
    const quint64 blocksY = height / 4;
    if (blocksX * blocksY * blockSize > size - DDS_HEADER)
        return false;

    QImage image(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    const uchar *block = bytes + DDS_HEADER;
    // Blocks are stored row by row from the top left, so the source pointer only moves forward.
    for (quint64 by = 0; by < blocksY; by++) {
        for (quint64 bx = 0; bx < blocksX; bx++) {
            decodeBlock(format, block, image, int(bx * 4), int(by * 4));
            block += blockSize;
        }
    }
    *out = image;
    return true;
}

// A bitmap as the image library reads it, upright whichever way its rows are stored.
bool decodeBitmap(const QByteArray &data, QImage *out, QString *problem)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QImage image;
    if (!reader.read(&image)) {
        *problem = QStringLiteral("the bitmap does not decode: ") + reader.errorString();
        return false;
    }
    if (image.colorCount() > 0)
        *out = image.format() == QImage::Format_Indexed8
                   ? image
                   : image.convertToFormat(QImage::Format_Indexed8);
    else
        *out = image.convertToFormat(QImage::Format_ARGB32);
    return true;
}

// Takes the size from either kind of info header, told apart by its length field. Zero sizes and
// negative widths pass through here and are refused by readHeader.
bool readBitmapHeader(const QByteArray &data, TextureFile::Header *header, QString *problem)
{
    if (data.size() < FILE_HEADER + int(CORE_HEADER)) {
        *problem = QStringLiteral("the bitmap header is cut short");
        return false;
    }
    const quint32 infoSize = u32(data, FILE_HEADER);
    qint64 width = 0;
    qint64 height = 0;
    quint32 compression = 0;
    if (infoSize == CORE_HEADER) {
        // The 12-byte header stores its sides as unsigned 16-bit values, the longer ones as signed
        // 32-bit values.
        width = u16(data, FILE_HEADER + 4);
        height = u16(data, FILE_HEADER + 6);
    } else if (infoSize >= INFO_HEADER && data.size() >= FILE_HEADER + int(INFO_HEADER)) {
        width = qint32(u32(data, FILE_HEADER + 4));
        height = qint32(u32(data, FILE_HEADER + 8));
        compression = u32(data, FILE_HEADER + 16);
    } else {
        *problem = QStringLiteral("the bitmap header is cut short or of an unknown kind");
        return false;
    }
    if (height < 0 && (compression == RLE8 || compression == RLE4)) {
        *problem = QStringLiteral("a top-down bitmap cannot be run-length coded");
        return false;
    }
    header->format = TextureFile::Bitmap;
    header->width = int(width);
    // The height is negated in 64 bits because -2147483648 has no positive int. It is clamped to
    // the largest int, which the MAX_SIDE check then refuses.
    header->height =
        int(qMin<qint64>(height < 0 ? -height : height, std::numeric_limits<int>::max()));
    return true;
}

bool readDDSHeader(const QByteArray &data, TextureFile::Header *header, QString *problem)
{
    if (data.size() < DDS_HEADER) {
        *problem = QStringLiteral("the DDS header is cut short");
        return false;
    }
    header->format = TextureFile::DDS;
    // The sides are unsigned here. Clamping keeps values above the int range from turning
    // negative, so they are reported as too large.
    header->height = int(qMin<quint32>(u32(data, 12), std::numeric_limits<int>::max()));
    header->width = int(qMin<quint32>(u32(data, 16), std::numeric_limits<int>::max()));
    return true;
}

} // namespace

bool TextureFile::readHeader(const QByteArray &data, Header *header, QString *problem)
{
    // Filled locally and copied out at the end, so the caller's header changes only on success.
    Header read;
    bool ok = false;
    if (data.startsWith("BM")) {
        ok = readBitmapHeader(data, &read, problem);
    } else if (data.startsWith("DDS ")) {
        ok = readDDSHeader(data, &read, problem);
    } else {
        *problem = data.isEmpty() ? QStringLiteral("the file is empty")
                                  : QStringLiteral("neither a BMP nor a DDS file");
        return false;
    }
    if (!ok)
        return false;
    if (read.width <= 0 || read.height <= 0) {
        *problem =
            QStringLiteral("its header gives a size of %1 x %2").arg(read.width).arg(read.height);
        return false;
    }
    if (read.width > MAX_SIDE || read.height > MAX_SIDE) {
        *problem = QStringLiteral("its header gives a size of %1 x %2, larger than %3 x %3")
                       .arg(read.width)
                       .arg(read.height)
                       .arg(MAX_SIDE);
        return false;
    }
    *header = read;
    return true;
}

bool TextureFile::decode(const QByteArray &data, const QString &file, const QString &name,
                         QImage *image, bool *fromDDS, QString *problem)
{
    Header header;
    if (!readHeader(data, &header, problem))
        return false;
    // Four bytes per pixel, also for bitmaps that end up with one-byte indices. With both sides at
    // most 4096 this is at most 67108864. The claim comes before decoding, so a refused texture
    // never has its pixels allocated here.
    const quint64 pixels = quint64(header.width) * quint64(header.height) * 4;
    if (!LoadBudget::instance().claim(LoadBudget::TexturePixels, pixels, quint64(data.size()), file,
                                      QStringLiteral("texture '%1'").arg(name))) {
        *problem = QStringLiteral("the load budget refuses its %1 bytes of pixels").arg(pixels);
        return false;
    }
    QImage decoded;
    if (header.format == DDS) {
        if (!decodeDXT(data, &decoded)) {
            *problem = QStringLiteral("not a DXT1, DXT3 or DXT5 texture the decoder reads");
            return false;
        }
    } else if (!decodeBitmap(data, &decoded, problem)) {
        return false;
    }
    // The bounds and the budget claim rest on the header's size, so an image of another size is
    // not handed out.
    if (decoded.width() != header.width || decoded.height() != header.height) {
        *problem = QStringLiteral("decoded to %1 x %2 instead of the %3 x %4 of its header")
                       .arg(decoded.width())
                       .arg(decoded.height())
                       .arg(header.width)
                       .arg(header.height);
        return false;
    }
    *image = decoded;
    *fromDDS = header.format == DDS;
    return true;
}
