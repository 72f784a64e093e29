#ifndef TARVANE_TOOLS_ASSETKIT_TEXTUREWRITER_H
#define TARVANE_TOOLS_ASSETKIT_TEXTUREWRITER_H

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QVector>

// Writes texture files with its own encoders: BMP (8-bit paletted or 24-bit) and DDS with
// one DXT1 or DXT5 level.
//
//   BMP   file header, 40-byte info header, colour table (8-bit only), rows bottom first,
//         each padded to 4 bytes
//   DDS   "DDS ", 124-byte header (caps, height, width, pixel format and linear size
//         flagged), then the 4 × 4 blocks row by row; the colour end points are the two
//         pixels farthest apart, the alpha ones the range, each pixel the nearest code
class TextureWriter
{
public:
    enum DXTFormat
    {
        DXT1,
        DXT5
    };

    // 8 bits per pixel; row 0 is the top row. Indices past the table are written as they are.
    static QByteArray indexedBmp(int width, int height, const QVector<QRgb> &colorTable,
                                 const QByteArray &indices);
    // 24 bits per pixel from any image; alpha is dropped.
    static QByteArray rgbBmp(const QImage &image);
    // An image of one colour, as an 8-bit BMP with a one-entry table.
    static QByteArray solidBmp(int width, int height, QRgb colour);

    // Empty unless width and height are positive multiples of 4.
    static QByteArray dds(const QImage &image, DXTFormat format);

    // Colour to 5:6:5 and back, the back conversion repeating the top bits.
    static quint16 toRgb565(QRgb colour);
    static QRgb fromRgb565(quint16 value);
};

#endif
