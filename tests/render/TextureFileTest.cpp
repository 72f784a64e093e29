#include "render/TextureFile.h"
#include "core/stream/LoadBudget.h"
#include "tests/render/DDSBuilder.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>

namespace {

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
    QByteArray bmp = "BM" + le32(70) + le32(0) + le32(54);
    bmp += le32(40) + le32(width) + le32(height) + QByteArray("\x01\x00\x18\x00", 4);
    bmp += le32(qint32(compression)) + le32(16) + le32(2835) + le32(2835) + le32(0) + le32(0);
    const QByteArray red("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8);
    const QByteArray blue("\xFF\x00\x00\xFF\x00\x00\x00\x00", 8);
    return bmp + red + blue;
}

struct Decoded
{
    bool ok;
    QImage image;
    bool fromDDS;
    QString problem;
};

Decoded decode(const QByteArray &data)
{
    Decoded result{false, QImage(), false, QString()};
    result.ok = TextureFile::decode(data, "zone.s3d", "tex.bmp", &result.image, &result.fromDDS,
                                    &result.problem);
    return result;
}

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

TEST_F(TextureFileTest, PixelsAreClaimedFromTheLoadBudgetBeforeTheyAreDecoded)
{
    const QByteArray texture = dds::solidDXT1(64, 64, 0x1234);
    const Decoded first = decode(texture);
    ASSERT_TRUE(first.ok) << first.problem.toStdString();
    EXPECT_TRUE(first.fromDDS);
    EXPECT_EQ(LoadBudget::instance().used(), 64u * 64u * 4u);

    LoadBudget::instance().setLimit(64 * 64 * 4 + 100);
    testing::internal::CaptureStderr();
    const Decoded second = decode(texture);
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(second.ok);
    EXPECT_TRUE(second.problem.contains("load budget")) << second.problem.toStdString();
    EXPECT_NE(line.find("zone.s3d: texture 'tex.bmp' asks for 16384 bytes"), std::string::npos)
        << line;
}

} // namespace
