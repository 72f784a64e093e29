#ifndef TARVANE_RENDER_TEXTUREFILE_H
#define TARVANE_RENDER_TEXTUREFILE_H

#include <QByteArray>
#include <QImage>
#include <QString>

// The texture files of the archives, BMP and DDS (DXT1, DXT3, DXT5). Their size is read from
// the header and bounded before anything is decoded, whatever the image library would make of
// it, and the pixels are claimed from the load budget. The one decoder: the viewers, the check
// and the exports all decode through here and get the same image.
class TextureFile
{
public:
    enum Format
    {
        Bitmap,
        DDS
    };

    // No side of a texture may be longer; the archives' textures are a few hundred pixels.
    static const int MAX_SIDE = 4096;

    struct Header
    {
        Format format = Bitmap;
        int width = 0;
        // Rows, whichever way they are stored: a bitmap with a negative height in its
        // header stores them from the top down.
        int height = 0;
    };

    // False, with the reason, for a file that is neither format, a size of 0, a negative
    // width, a side past MAX_SIDE, or a compressed top-down bitmap.
    static bool readHeader(const QByteArray &data, Header *header, QString *problem);

    // Decodes a file named name, from file (for the lines of the load budget), into an upright
    // image (its first row the picture's top) with its pixels in QImage's order: a bitmap with
    // a colour table as Format_Indexed8, so that a render mode can change its colours, every
    // other file as Format_ARGB32. fromDDS tells which format the file was. False, with the
    // reason, when the header is refused, the budget refuses the pixels, or the decoder fails.
    static bool decode(const QByteArray &data, const QString &file, const QString &name,
                       QImage *image, bool *fromDDS, QString *problem);
};

#endif
