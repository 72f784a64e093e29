/*
 * Exports the images of small archives to PNG and compares the results with what the renderer's
 * own decoder makes of the same bytes. pattern() supplies source pictures with varied colour and
 * alpha, TextureWriter and the dds helpers encode them, and PfsWriter packs them into an archive
 * in a temporary folder for TextureExporter to read. pixels() brings images of different formats
 * to one form, so two lists can be compared directly. The other tests cover how archive names
 * become file names, and how an export goes on after an entry it has to refuse.
 */
#include "DDSBuilder.h"

#include "export/TextureExporter.h"
#include "render/TextureFile.h"
#include "tools/assetkit/PfsWriter.h"
#include "tools/assetkit/TextureWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A picture with every pixel different, and clear and half-clear parts for the alpha.
QImage pattern(int size)
{
    // Alpha goes by column: at size 16, columns 0 to 3 are clear, 4 to 7 have alpha 128, and 8 to
    // 15 are opaque.
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++)
            image.setPixel(x, y,
                           qRgba(x * 255 / size, y * 255 / size, (x ^ y) * 16 % 256,
                                 x < size / 4 ? 0 : (x < size / 2 ? 128 : 255)));
    }
    return image;
}

// Red, green, blue, alpha of each pixel, whatever the image's format.
QVector<QRgb> pixels(const QImage &image)
{
    // ARGB32 is not premultiplied, so a PNG and a decoded texture that are stored differently in
    // memory still give equal values for equal pixels.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QVector<QRgb> out;
    for (int y = 0; y < argb.height(); y++) {
        for (int x = 0; x < argb.width(); x++)
            out.append(argb.pixel(x, y));
    }
    return out;
}

// The pixels of a file as the renderer's palettes decode it.
QVector<QRgb> rendererPixels(const QByteArray &file)
{
    QImage image;
    bool fromDDS = false;
    QString problem;
    // EXPECT is needed here because ASSERT returns without a value and cannot be used in a
    // function that returns one. After a failed decode the test is already marked as failed and
    // goes on with whatever the image holds.
    EXPECT_TRUE(TextureFile::decode(file, QString(), QString(), &image, &fromDDS, &problem))
        << problem.toStdString();
    return pixels(image);
}

TEST(TextureExportTest, PngPixelsAreTheRenderersPixels)
{
    const QByteArray dxt1 = TextureWriter::dds(pattern(16), TextureWriter::DXT1);
    const QByteArray dxt5 = TextureWriter::dds(pattern(16), TextureWriter::DXT5);
    const QByteArray bmp = TextureWriter::rgbBmp(pattern(8));
    // Explicit alpha 0 to 15 over one colour, written by hand.
    QByteArray alpha(8, '\0');
    // Each byte holds two 4-bit alphas, the earlier pixel in the low half: byte 0 is 0x10 for
    // alphas 0 and 1, byte 7 is 0xFE for 14 and 15.
    for (int i = 0; i < 8; i++)
        alpha[i] = char((2 * i) | ((2 * i + 1) << 4));
    // Each row of four pixels goes through the four colour codes of the block.
    const int codes[16] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
    const QByteArray dxt3 =
        dds::file(4, 4, "DXT3",
                  alpha + dds::colourBlock(dds::rgb565(31, 10, 0), dds::rgb565(0, 40, 31), codes));
    QTemporaryDir dir;
    PfsWriter pfs;
    pfs.addFile("bark.dds", dxt1);
    pfs.addFile("glass.dds", dxt5);
    pfs.addFile("stone.bmp", bmp);
    pfs.addFile("veil.dds", dxt3);
    pfs.addFile("notes.txt", QByteArray("not an image"));
    const QString archive = dir.filePath("textures.s3d");
    ASSERT_TRUE(pfs.writeFile(archive));

    TextureExporter exporter;
    ASSERT_TRUE(exporter.exportTextures(archive, dir.filePath("out")))
        << exporter.problems().join('\n').toStdString();
    // The text file is passed over without counting as a failure: the export above succeeded, and
    // no output carries its name.
    EXPECT_EQ(exporter.written(), QStringList({"bark.png", "glass.png", "stone.png", "veil.png"}));

    const QImage bark(dir.filePath("out/bark.png"));
    const QImage glass(dir.filePath("out/glass.png"));
    const QImage stone(dir.filePath("out/stone.png"));
    EXPECT_EQ(pixels(bark), rendererPixels(dxt1));
    EXPECT_EQ(pixels(glass), rendererPixels(dxt5));
    // Pixel (0, 0) lies in the clear quarter of the pattern, so this fails if the alpha is lost on
    // the way, even if both decoders lost it alike.
    EXPECT_EQ(qAlpha(glass.pixel(0, 0)), 0);
    const QImage veil(dir.filePath("out/veil.png"));
    EXPECT_EQ(pixels(veil), rendererPixels(dxt3));
    // The last of the 16 pixels has alpha 15 of 15, which must widen to the full 255 and not stop
    // at 240.
    EXPECT_EQ(qAlpha(veil.pixel(3, 3)), 255);
    QImage decodedBmp;
    // Qt's own BMP reader is the reference here, so this check does not depend on the renderer's
    // decoder.
    ASSERT_TRUE(decodedBmp.loadFromData(bmp));
    EXPECT_EQ(pixels(stone), pixels(decodedBmp));
}

TEST(TextureExportTest, SafeFileNames)
{
    struct Case
    {
        const char *name;
        const char *file; // empty: refused
    };
    // Backslashes count as separators, and empty or "." parts drop out. Refused are names that
    // climb, start at a root or a drive, hold a control character, are empty, or have a part that
    // is a Windows device name in either case, with or without an extension. "console.bmp" shows
    // that merely starting with such a name is allowed.
    const Case cases[] = {
        {"bark.dds", "bark.png"},
        {"Sub/Leaf.BMP", "Sub/Leaf.png"},
        {"dir\\leaf.bmp", "dir/leaf.png"},
        {"noext", "noext.png"},
        {"../up.bmp", ""},
        {"a/../../up.bmp", ""},
        {"/etc/passwd.bmp", ""},
        {"\\\\server\\share.bmp", ""},
        {"C:evil.bmp", ""},
        {"c:/evil.bmp", ""},
        {"CON.bmp", ""},
        {"sub/lpt1", ""},
        {"nul.dds", ""},
        {"a//b.bmp", "a/b.png"},
        {"./a.bmp", "a.png"},
        {"tab\there.bmp", ""},
        {"", ""},
        {"console.bmp", "console.png"},
    };
    for (const Case &c : cases) {
        QString reason;
        const QString file = TextureExporter::safeFileName(QString::fromUtf8(c.name), &reason);
        EXPECT_EQ(file, QString::fromUtf8(c.file)) << c.name;
        // A reason must be given exactly when the name is refused: the two sides agree if a file
        // name comes with no reason, or no file name comes with one.
        EXPECT_EQ(reason.isEmpty(), *c.file != '\0') << c.name;
    }
}

// A refused or broken image is reported; the others are still written, and nothing lands
// outside the directory.
TEST(TextureExportTest, RefusedNamesDoNotStopTheRest)
{
    QTemporaryDir dir;
    PfsWriter pfs;
    const QByteArray image = TextureWriter::solidBmp(4, 4, qRgb(1, 2, 3));
    pfs.addFile("../escape.bmp", image);
    pfs.addFile("good.bmp", image);
    // Shares its stem with good.bmp. Since good.png is already taken, this one keeps its extension
    // and becomes good.dds.png instead of overwriting the first.
    pfs.addFile("good.dds", TextureWriter::dds(pattern(4), TextureWriter::DXT1));
    // Begins like a DDS file but ends long before a full header, so it gets as far as the decoder
    // and fails there.
    pfs.addFile("broken.dds", QByteArray("DDS broken"));
    const QString archive = dir.filePath("mixed.s3d");
    ASSERT_TRUE(pfs.writeFile(archive));

    TextureExporter exporter;
    // The result is false as soon as there are problems, even though two images were written.
    EXPECT_FALSE(exporter.exportTextures(archive, dir.filePath("out/inner")));
    EXPECT_EQ(exporter.written(), QStringList({"good.png", "good.dds.png"}));
    EXPECT_EQ(
        exporter.problems(),
        QStringList({"refused the name '../escape.bmp': the name climbs out of the folder ('..')",
                     "cannot decode 'broken.dds'"}));
    // From out/inner, the name "../escape" would lead to out/escape, so that is where a stray file
    // would appear.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/escape.png")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/escape.bmp")));
}

} // namespace
