/*
 * Decodes texture files assembled in memory and checks the pixels, the image format, the reported
 * origin and the reason given for a refusal. The tests go through the local decode() or the
 * fixture's decodedTexture(), with files put together by bitmap(), TextureWriter or the dds
 * helpers. Headers are altered one field at a time to show what is refused and with which message.
 * Decoding claims memory from the process-wide LoadBudget, so the fixture resets that budget
 * around each test.
 */
#include "render/TextureFile.h"
#include "RenderFixture.h"
#include "core/stream/LoadBudget.h"
#include "tests/render/DDSBuilder.h"
#include "tools/assetkit/TextureWriter.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Writes the bytes in file order whatever the byte order of the host.
QByteArray le32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A 24-bit bitmap of 2 x 2 pixels whose stored rows are red then blue; the height's sign
// says whether the first stored row is the bottom (positive) or the top (negative) one.
QByteArray bitmap(qint32 width, qint32 height, quint32 compression = 0)
{
    // 54 bytes of headers and 16 of pixels make the 70 stated here. The pixels stay the same
    // whatever width and height are passed, so a header can claim a size that the data does not
    // hold.
    QByteArray bmp = "BM" + le32(70) + le32(0) + le32(54);
    bmp += le32(40) + le32(width) + le32(height) + QByteArray("\x01\x00\x18\x00", 4);
    bmp += le32(qint32(compression)) + le32(16) + le32(2835) + le32(2835) + le32(0) + le32(0);
    // Pixels are stored as blue, green, red. Two of them take 6 bytes, and a row is padded to a
    // multiple of 4, hence 8. The explicit length is needed because the literal contains zero
    // bytes.
    const QByteArray red("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8);
    const QByteArray blue("\xFF\x00\x00\xFF\x00\x00\x00\x00", 8);
    return bmp + red + blue;
}

// What one call of decode() gave back; the fields start out empty, so a test can see whether a
// failed call wrote to the image.
struct Decoded
{
    bool ok;
    QImage image;
    bool fromDDS;
    QString problem;
};

// The archive and texture names are fixed; the load budget test looks for both in the logged line.
Decoded decode(const QByteArray &data)
{
    Decoded result{false, QImage(), false, QString()};
    result.ok = TextureFile::decode(data, "zone.s3d", "tex.bmp", &result.image, &result.fromDDS,
                                    &result.problem);
    return result;
}

// The budget is a single shared object. TearDown also runs after a failed assertion, so a limit
// lowered by one test cannot make the next one fail.
class TextureFileTest : public testing::Test
{
public:
    void SetUp() override { LoadBudget::instance().reset(); }
    void TearDown() override
    {
        LoadBudget::instance().setLimit(LoadBudget::DEFAULT_LIMIT);
        LoadBudget::instance().reset();
    }
};

// Every kind of file the archives hold comes out upright and in QImage's pixel order: red on
// the top rows, blue on the bottom ones, whichever way the format stores its rows.
TEST_F(TextureFileTest, EveryFormatDecodesUprightInOnePixelOrder)
{
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(blue);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 8; x++)
            picture.setPixel(x, y, red);
    }
    // 64 indices, one per pixel from the top row down: the first four rows take colour 0, red, and
    // the last four colour 1, blue.
    const QByteArray indices = QByteArray(32, '\0') + QByteArray(32, '\1');
    // Explicit alpha 15 everywhere over one colour per block, blocks row by row.
    const int codes[16] = {};
    const QByteArray opaque(8, '\xFF');
    // Both end points are equal and all codes are 0, so the block has one colour. An 8 x 8 picture
    // has 2 x 2 blocks, two red ones followed by two blue ones.
    const QByteArray redBlock =
        opaque + dds::colourBlock(dds::rgb565(31, 0, 0), dds::rgb565(31, 0, 0), codes);
    const QByteArray blueBlock =
        opaque + dds::colourBlock(dds::rgb565(0, 0, 31), dds::rgb565(0, 0, 31), codes);
    const struct
    {
        const char *what;
        QByteArray data;
        bool fromDDS;
        QImage::Format format;
    } cases[] = {
        {"an 8-bit bitmap with a colour table",
         TextureWriter::indexedBmp(8, 8, {red, blue}, indices), false, QImage::Format_Indexed8},
        {"a 24-bit bitmap", TextureWriter::rgbBmp(picture), false, QImage::Format_ARGB32},
        {"DXT1", TextureWriter::dds(picture, TextureWriter::DXT1), true, QImage::Format_ARGB32},
        {"DXT3", dds::file(8, 8, "DXT3", redBlock + redBlock + blueBlock + blueBlock), true,
         QImage::Format_ARGB32},
        {"DXT5", TextureWriter::dds(picture, TextureWriter::DXT5), true, QImage::Format_ARGB32},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded result = decode(c.data);
        // Stops here on failure, because the checks below would read pixels of a null image.
        ASSERT_TRUE(result.ok) << result.problem.toStdString();
        EXPECT_EQ(result.fromDDS, c.fromDDS);
        EXPECT_EQ(result.image.format(), c.format);
        ASSERT_EQ(result.image.size(), QSize(8, 8));
        // The samples include row 3, the last red one, and row 4, the first blue one, so a picture
        // that is flipped or moved by a row fails.
        for (const QPoint &top : {QPoint(0, 0), QPoint(7, 3)})
            EXPECT_EQ(result.image.pixel(top), red) << top.x() << "," << top.y();
        for (const QPoint &bottom : {QPoint(0, 4), QPoint(7, 7)})
            EXPECT_EQ(result.image.pixel(bottom), blue) << bottom.x() << "," << bottom.y();
    }
}

// Both files hold the same bytes apart from the height, so the red row that is stored first must
// come out at the bottom of one image and at the top of the other. The decoded height is positive
// in both.
TEST_F(TextureFileTest, ABitmapStoredTopDownDecodesUprightLikeOneStoredBottomUp)
{
    const Decoded bottomUp = decode(bitmap(2, 2));
    const Decoded topDown = decode(bitmap(2, -2));
    ASSERT_TRUE(bottomUp.ok) << bottomUp.problem.toStdString();
    ASSERT_TRUE(topDown.ok) << topDown.problem.toStdString();
    EXPECT_FALSE(topDown.fromDDS);
    EXPECT_EQ(topDown.image.size(), QSize(2, 2));
    EXPECT_EQ(bottomUp.image.pixel(0, 1), qRgb(255, 0, 0));
    EXPECT_EQ(topDown.image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(topDown.image.pixel(0, 1), qRgb(0, 0, 255));
}

TEST_F(TextureFileTest, SizesOutsideWhatTheFormatsDefineAreRefusedFromTheHeader)
{
    // Each refusal must name its own reason, so that a file is not turned down by some other
    // check. The lowest 32-bit height has no positive counterpart in 32 bits, so the sign cannot
    // simply be dropped there. In the 1 x 167768048 case the message shows the height without its
    // sign.
    const struct
    {
        const char *what;
        QByteArray data;
        const char *problem;
    } cases[] = {
        {"a height of 0", bitmap(2, 0), "a size of 2 x 0"},
        {"a negative width", bitmap(-2, 2), "a size of -2 x 2"},
        {"the lowest height there is", bitmap(2, std::numeric_limits<qint32>::min()),
         "larger than 4096 x 4096"},
        {"one pixel wide and 167,768,048 rows high, in 70 bytes", bitmap(1, -167768048),
         "a size of 1 x 167768048, larger than 4096 x 4096"},
        {"a run-length coded bitmap stored top-down", bitmap(2, -2, 1), "top-down"},
        {"a header cut short", bitmap(2, 2).left(20), "cut short"},
        {"a DDS larger than any texture", dds::solidDXT1(8192, 4, 0x1234), "8192 x 4"},
        {"a DDS of height 0", dds::file(4, 0, "DXT1", QByteArray(8, '\0')), "4 x 0"},
        {"neither format", QByteArray("GIF89a and more"), "neither a BMP nor a DDS"},
        {"nothing", QByteArray(), "empty"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded result = decode(c.data);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.problem.contains(c.problem)) << result.problem.toStdString();
    }
    // Refused before anything was claimed, let alone decoded.
    EXPECT_EQ(LoadBudget::instance().used(), 0u);
}

// A 64 x 64 texture claims four bytes a pixel, 16384 in all, whatever the compressed size of the
// file.
TEST_F(TextureFileTest, PixelsAreClaimedFromTheLoadBudgetBeforeTheyAreDecoded)
{
    const QByteArray texture = dds::solidDXT1(64, 64, 0x1234);
    const Decoded first = decode(texture);
    ASSERT_TRUE(first.ok) << first.problem.toStdString();
    EXPECT_TRUE(first.fromDDS);
    EXPECT_EQ(LoadBudget::instance().used(), 64u * 64u * 4u);

    // The limit leaves 100 bytes beyond what the first texture still holds, so a second one of
    // 16384 bytes cannot fit.
    LoadBudget::instance().setLimit(64 * 64 * 4 + 100);
    // The refusal is also written to stderr; the capture has to start before the call that causes
    // it.
    testing::internal::CaptureStderr();
    const Decoded second = decode(texture);
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(second.ok);
    EXPECT_TRUE(second.problem.contains("load budget")) << second.problem.toStdString();
    EXPECT_NE(line.find("zone.s3d: texture 'tex.bmp' asks for 16384 bytes"), std::string::npos)
        << line;
}

Rgba pixelAt(const QImage &image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
}

// Every pixel of a decoded block, as red, green, blue, alpha.
void expectBlock(const QImage &image, const Rgba expected[16], int bx = 0)
{
    // Pixel i lies in column i % 4 and row i / 4 of the block; bx moves along the first row of
    // blocks, 4 pixels each.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(pixelAt(image, bx * 4 + i % 4, i / 4), expected[i]) << "pixel " << i;
}

// The order of the two end points as 16-bit numbers selects the mode: the first greater than the
// second means four colours, otherwise three colours with a transparent one.
TEST_F(TextureFileTest, DecodesDXT1InBothColourModes)
{
    // Four-colour mode: red (31, 0, 0) above blue (0, 0, 31); one-third steps are rounded.
    const int codes[16] = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1, 2, 2, 3, 3};
    const Rgba red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
    // Two parts of one end point and one of the other: 2 * 255 / 3 = 170 and 255 / 3 = 85.
    const Rgba third = {170, 0, 85, 255}, twoThirds = {85, 0, 170, 255};
    const Rgba four[4] = {red, blue, third, twoThirds};
    // Three-colour mode: green (0, 32, 0) not above white; code 2 is the rounded mean and
    // code 3 transparent white.
    const Rgba green = {0, 130, 0, 255}, white = {255, 255, 255, 255};
    // The mean of green (0, 130, 0) and white is 127.5 and 192.5, rounded up to 128 and 193. Green
    // 32 of 63 itself expands to 129.5, rounded to 130.
    const Rgba three[4] = {green, white, {128, 193, 128, 255}, {255, 255, 255, 0}};

    QByteArray blocks = dds::colourBlock(dds::rgb565(31, 0, 0), dds::rgb565(0, 0, 31), codes) +
                        dds::colourBlock(dds::rgb565(0, 32, 0), dds::rgb565(31, 63, 31), codes);
    QByteArray file = dds::file(8, 4, "DXT1", blocks);
    const QImage image = decodedTexture(file);
    ASSERT_EQ(image.size(), QSize(8, 4));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    Rgba expected[16];
    for (int i = 0; i < 16; i++)
        expected[i] = four[codes[i]];
    expectBlock(image, expected, 0);
    for (int i = 0; i < 16; i++)
        expected[i] = three[codes[i]];
    expectBlock(image, expected, 1);

    // Equal end points are three-colour mode too: code 3 is transparent.
    const int allThree[16] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0};
    // The last code is 0, so pixel (3, 3) is opaque while the others are transparent; an image
    // that was transparent throughout would not pass.
    file = dds::file(4, 4, "DXT1", dds::colourBlock(0x1234, 0x1234, allThree));
    const QImage equal = decodedTexture(file);
    EXPECT_EQ(pixelAt(equal, 0, 0)[3], 0);
    EXPECT_EQ(pixelAt(equal, 3, 3)[3], 255);
}

TEST_F(TextureFileTest, DecodesDXT5AlphaInBothModes)
{
    // Codes 0 … 7 and back; the colour block is four-colour mode even with c0 <= c1.
    const int alphaCodes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0};
    // Code 2 is two parts blue and one part red, (85, 0, 170). Read in three-colour mode it would
    // be the even mean (128, 0, 128), so the wrong mode is noticed.
    const int colourCodes[16] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    // a0 > a1: eight values; a0 <= a1: six values plus 0 and 255.
    const int eight[8] = {200, 100, 185, 171, 157, 142, 128, 114};
    const int six[8] = {100, 200, 120, 140, 160, 180, 0, 255};
    const QByteArray colour =
        dds::colourBlock(dds::rgb565(0, 0, 31), dds::rgb565(31, 0, 0), colourCodes);
    // Interpolated alpha is cut off, not rounded: in the first block code 2 is (6 * 200 + 100) / 7
    // = 185.7, kept as 185. The second block divides by 5, so code 2 is (4 * 100 + 200) / 5 = 120.
    QByteArray blocks = dds::alphaBlock(200, 100, alphaCodes) + colour +
                        dds::alphaBlock(100, 200, alphaCodes) + colour;
    QByteArray file = dds::file(8, 4, "DXT5", blocks);
    const QImage image = decodedTexture(file);
    Rgba expected[16];
    for (int i = 0; i < 16; i++)
        expected[i] = {85, 0, 170, eight[alphaCodes[i]]};
    expectBlock(image, expected, 0);
    for (int i = 0; i < 16; i++)
        expected[i] = {85, 0, 170, six[alphaCodes[i]]};
    expectBlock(image, expected, 1);
}

TEST_F(TextureFileTest, DecodesDXT3ExplicitAlpha)
{
    // Alpha 0 … 15 in steps of 17; the colour block is four-colour mode even with c0 <= c1.
    QByteArray alpha(8, '\0');
    // Each byte holds two pixels, the earlier one in the low half: byte 3 is 6 | 7 << 4 = 0x76,
    // for pixels 6 and 7.
    for (int i = 0; i < 8; i++)
        alpha[i] = char((2 * i) | ((2 * i + 1) << 4));
    const int colourCodes[16] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    const QByteArray colour =
        dds::colourBlock(dds::rgb565(0, 0, 31), dds::rgb565(31, 0, 0), colourCodes);
    const QByteArray file = dds::file(4, 4, "DXT3", alpha + colour);
    const QImage image = decodedTexture(file);
    Rgba expected[16];
    // Four bits spread to eight by the factor 17, so 15 becomes 255.
    for (int i = 0; i < 16; i++)
        expected[i] = {85, 0, 170, i * 17};
    expectBlock(image, expected);
    // Sixteen bytes a block: one block short of the size fails.
    EXPECT_FALSE(decode(dds::file(4, 8, "DXT3", alpha + colour)).ok);
}

TEST_F(TextureFileTest, RejectsMalformedFiles)
{
    const QByteArray good = dds::solidDXT1(8, 8, 0xffff);
    // Replaces one 32-bit header field in a copy, leaving the good file as it was for the next
    // case.
    auto patched = [&](int offset, uint32_t value) {
        QByteArray out = good;
        dds::putU32(out, offset, value);
        return out;
    };
    struct Case
    {
        const char *name;
        QByteArray file;
    };
    // Some sizes are wrong only in relation to the data: a width of 4096 needs 1024 * 2 blocks of
    // 8 bytes, 16384 in all, where the file holds 32.
    const Case cases[] = {
        {"shorter than the header", good.left(127)},
        {"bad magic", patched(0, 0x20534444u + 1)},
        {"header size", patched(4, 120)},
        {"flags without a linear size", patched(8, 0x1 | 0x1000)},
        {"linear size beyond the file", patched(20, uint32_t(good.size()))},
        {"width not a multiple of 4", dds::file(6, 8, "DXT1", QByteArray(48, '\0'))},
        {"zero height", dds::file(8, 0, "DXT1", QByteArray(32, '\0'))},
        {"blocks beyond the file", patched(16, 4096)},
        {"huge size, few bytes", patched(12, 0x40000000u)},
        {"unknown format", dds::file(8, 8, "DXT2", QByteArray(64, '\0'))},
        {"no four-character code", patched(80, 0x40)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded result = decode(c.file);
        EXPECT_FALSE(result.ok);
        // A refused file leaves the image untouched, so no caller can mistake half-decoded pixels
        // for a texture.
        EXPECT_TRUE(result.image.isNull());
        EXPECT_FALSE(result.problem.isEmpty());
    }
    // The unaltered file decodes, which shows that the patched cases fail because of the patch.
    EXPECT_TRUE(decode(good).ok);
}

} // namespace
