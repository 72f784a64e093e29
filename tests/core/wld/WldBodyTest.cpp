/*
 * Checks the bytes that WldBody and WldWriter produce: little-endian fields, references, the
 * string table and the layout of a whole file. A body that is given a writer puts its names into
 * that writer's table, so the first test looks at both.
 */
#include "WldTestSupport.h"

#include "core/wld/WLDReader.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldWriter.h"

#include <cstring>

namespace {

TEST(WldBodyTest, WritesLittleEndianFieldsInOrder)
{
    WldWriter writer;
    const int first = writer.addString(QStringLiteral("FIRST"));
    WldBody body(&writer);
    body.u8(0xAB).i8(-2).u16(0x1234).i16(-3).u32(0xDEADBEEF).i32(-4).f32(1.5f);
    body.ref(0).ref(41).noRef().nameRef(QStringLiteral("FIRST")).nameRef(QStringLiteral("NEW"));
    const int patched = body.position();
    body.u32(0).putU32(patched, 77).putU32(body.position() - 3, 1);

    const QByteArray expected("\xAB\xFE\x34\x12\xFD\xFF\xEF\xBE\xAD\xDE\xFC\xFF\xFF\xFF", 14);
    ASSERT_GE(body.data().size(), 14);
    EXPECT_EQ(body.data().left(14), expected);
    float value;
    std::memcpy(&value, body.data().constData() + 14, 4);
    EXPECT_EQ(value, 1.5f);

    QByteArray bytes = body.data().mid(18);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    WLDReader reader(&buffer, nullptr);
    qint32 refs[6];
    ASSERT_TRUE(
        reader.unpackFields("iiiiii", &refs[0], &refs[1], &refs[2], &refs[3], &refs[4], &refs[5]));
    EXPECT_EQ(refs[0], 1);
    EXPECT_EQ(refs[1], 42);
    EXPECT_EQ(refs[2], 0);
    EXPECT_EQ(refs[3], first);
    // FIRST takes five letters and a NUL from offset 1, so NEW starts at 7. Naming FIRST again
    // added no second copy, as the 11-byte table shows.
    EXPECT_EQ(refs[4], -(1 + 6));
    // The patch of 77 holds. The one starting three bytes before the end would need a fourth byte
    // past it, and it changes nothing.
    EXPECT_EQ(refs[5], 77);
    EXPECT_TRUE(buffer.atEnd());
    EXPECT_EQ(writer.stringTable(), QByteArray("\0FIRST\0NEW\0", 11));
}

TEST(WldBodyTest, WriterLaysOutHeaderTableAndFragments)
{
    WldWriter writer;
    writer.setHeaderWord(0, 0x11111111);
    writer.setHeaderWord(6, 0x66666666);
    writer.addFragment(0x22, QStringLiteral("N"), QByteArray("xyz"));
    const QByteArray data = writer.toByteArray();
    const QByteArray table("\0N\0", 3);
    ASSERT_EQ(data.size(), 28 + 3 + 12 + 3);
    QBuffer buffer(const_cast<QByteArray *>(&data));
    buffer.open(QIODevice::ReadOnly);
    WLDReader reader(&buffer, nullptr);
    quint32 words[7 + 3];
    ASSERT_TRUE(reader.unpackArray("I", 7, words));
    EXPECT_EQ(words[0], 0x11111111u);
    EXPECT_EQ(words[2], 1u);
    EXPECT_EQ(words[5], 3u);
    EXPECT_EQ(words[6], 0x66666666u);
    EXPECT_EQ(WldWriter::encode(data.mid(28, 3)), table);
    // The size of 7 is the 4-byte name reference plus 3 bytes of body; the size and kind fields
    // are not counted.
    EXPECT_EQ(data.mid(31, 12), WldBody().u32(7).u32(0x22).i32(-1).data());
    EXPECT_EQ(writer.fragmentOffset(0), 31);
    EXPECT_EQ(writer.fragmentOffset(1), -1);

    // The string table fills bytes 28 to 30, so this cut drops its last byte and the fragment.
    writer.truncate(30);
    EXPECT_EQ(writer.toByteArray(), data.left(30));
}

} // namespace
