/*
 * Checks how WLDReader reads reference fields, encoded text and fragment headers when a loaded
 * WLDData stands behind it. The fixture loads a small file with the string NODE and two fragments;
 * each test packs its own bytes with WldBody and wraps them in a QBuffer. The buffer supplies raw
 * numbers and the WLDData turns them into fragments or names, so a reader without one cannot read
 * reference fields.
 */
#include "WldTestSupport.h"

#include "core/wld/WLDFragment.h"
#include "core/wld/WLDFragmentRef.h"
#include "core/wld/WLDReader.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldWriter.h"

namespace {

const quint32 PLAIN = 0x08;

class WLDReaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WldWriter writer;
        // Goes in first so that it sits at offset 1 and -1 names it. With the fragment names
        // behind it the table is 1 + 5 + 6 + 7 = 19 bytes, so -99 lies outside.
        writer.addString(QStringLiteral("NODE"));
        writer.addFragment(PLAIN, QStringLiteral("FIRST"), QByteArray());
        writer.addFragment(PLAIN, QStringLiteral("SECOND"), QByteArray());
        loaded = loadWld(writer.toByteArray());
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests can
        // use the data without checking it again.
        ASSERT_TRUE(loaded.wld);
    }

    WLDFragment *fragment(int id) const { return loaded.wld->fragments().at(id); }

    LoadResult loaded;
};

TEST_F(WLDReaderTest, ReferenceFieldsResolveAgainstTheAttachedData)
{
    const struct
    {
        qint32 number;
        int fragment; // -1: none
        const char *name;
    } cases[] = {{1, 0, nullptr},    {2, 1, nullptr},          {3, -1, nullptr},
                 {0, -1, nullptr},   {-1, -1, "NODE"},         {-2, -1, "ODE"},
                 {-99, -1, nullptr}, {INT32_MIN, -1, nullptr}, {INT32_MAX, -1, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        QByteArray bytes = WldBody().i32(c.number).i32(c.number).data();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        WLDReader reader(&buffer, loaded.wld.get());
        WLDFragmentRef ref;
        // Starts out non-null, so that a null afterwards proves the field was written.
        WLDFragment *bare = fragment(0);
        // Both fields take the same number. A negative one gives the ref a name, but a bare
        // pointer cannot hold a name and becomes null.
        ASSERT_TRUE(reader.unpackFields("Rr", &ref, &bare));
        WLDFragment *expected = c.fragment < 0 ? nullptr : fragment(c.fragment);
        EXPECT_EQ(ref.fragment(), expected);
        EXPECT_EQ(bare, expected);
        if (c.name) {
            EXPECT_EQ(ref.name(), QLatin1String(c.name));
        } else {
            EXPECT_TRUE(ref.name().isNull());
        }
        // A number that resolves to nothing is no failure: both fields still consume their four
        // bytes.
        EXPECT_TRUE(buffer.atEnd());
    }
}

TEST_F(WLDReaderTest, ReferenceFieldsFailWithoutDataOrBytes)
{
    QByteArray bytes = WldBody().u32(1).u16(7).data();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    WLDReader detached(&buffer, nullptr);
    WLDFragmentRef ref;
    WLDFragment *bare = nullptr;
    QByteArray data;
    // Without a WLDData these calls fail and take no bytes: the attached reader below, on the same
    // buffer, still finds the number 1 at the start.
    EXPECT_FALSE(detached.unpackField('R', &ref));
    EXPECT_FALSE(detached.unpackField('r', &bare));
    EXPECT_FALSE(detached.readEncodedData(1, &data));

    WLDReader reader(&buffer, loaded.wld.get());
    EXPECT_EQ(reader.wld(), loaded.wld.get());
    EXPECT_TRUE(reader.unpackField('r', &bare));
    EXPECT_EQ(bare, fragment(0));
    // Only two bytes are left.
    EXPECT_FALSE(reader.unpackField('R', &ref));
    reader.setWld(nullptr);
    EXPECT_EQ(reader.wld(), nullptr);
}

// The stored sizes of "R" and "r" are those of what they fill, so records
// read with unpackStruct land where the compiler put their fields.
TEST_F(WLDReaderTest, StructsWithReferencesKeepTheirLayout)
{
    struct Record
    {
        WLDFragmentRef ref;
        WLDFragment *bare;
        quint32 value;
    };
    QByteArray bytes = WldBody().i32(-1).i32(2).u32(0xCAFE).data();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    WLDReader reader(&buffer, loaded.wld.get());
    EXPECT_EQ(reader.structSize("Rr"), sizeof(WLDFragmentRef) + sizeof(WLDFragment *));
    // Measured to the end of value, not with sizeof(Record), since the struct may end in padding
    // that the format string does not describe. In the stream the record takes only 4 + 4 + 4 = 12
    // bytes.
    EXPECT_EQ(reader.structSize("RrI"), offsetof(Record, value) + sizeof(quint32));
    Record record{WLDFragmentRef(), nullptr, 0};
    ASSERT_TRUE(reader.unpackStruct("RrI", &record));
    EXPECT_EQ(record.ref.name(), QStringLiteral("NODE"));
    EXPECT_EQ(record.bare, fragment(1));
    EXPECT_EQ(record.value, 0xCAFEu);
}

TEST_F(WLDReaderTest, EncodedStringsDecodeFromKeyPositionZero)
{
    // The pieces are 16, 3 and 13 bytes long. The third begins at byte 19, so a key that ran on
    // across pieces would start it at key byte 19 % 8 = 3 and garble it.
    QByteArray bytes = WldBody()
                           .encodedString(QStringLiteral("texture.bmp"), 16)
                           .encodedString(QStringLiteral("xy"))
                           .bytes(WldWriter::encode("no terminator"))
                           .data();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    WLDReader reader(&buffer, loaded.wld.get());
    QString text;
    ASSERT_TRUE(reader.readEncodedString(16, &text));
    EXPECT_EQ(text, QStringLiteral("texture.bmp"));
    QByteArray raw;
    ASSERT_TRUE(reader.readEncodedData(3, &raw));
    // Raw data keeps its NUL, while the string above ended at the first one and lost its padding.
    EXPECT_EQ(raw, QByteArray("xy\0", 3));
    // More than is left fails before reading anything.
    EXPECT_FALSE(reader.readEncodedString(14, &text));
    EXPECT_FALSE(reader.readEncodedData(0xFFFFFFFFu, &raw));
    // Text without a NUL comes out whole here. The string table of WLDData differs: there an
    // unterminated string reads as empty.
    ASSERT_TRUE(reader.readEncodedString(13, &text));
    EXPECT_EQ(text, QStringLiteral("no terminator"));
}

TEST_F(WLDReaderTest, ReadHeaderNamesByNegativeReference)
{
    // A size of 4 covers just the name reference, so the second header follows the first directly.
    // The last four bytes are too few for a 12-byte header.
    QByteArray bytes = WldBody().u32(4).u32(0x36).i32(-1).u32(4).u32(0x36).i32(1).u32(9).data();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    WLDReader reader(&buffer, loaded.wld.get());
    WLDFragmentHeader header;
    QString name;
    ASSERT_TRUE(WLDFragment::readHeader(&reader, header, &name));
    EXPECT_EQ(header.size, 4u);
    EXPECT_EQ(header.kind, 0x36u);
    EXPECT_EQ(header.nameRef, -1);
    EXPECT_EQ(name, QStringLiteral("NODE"));
    ASSERT_TRUE(WLDFragment::readHeader(&reader, header, &name));
    // A positive reference names nothing, and name, which held NODE, is reset to null.
    EXPECT_TRUE(name.isNull());
    EXPECT_FALSE(WLDFragment::readHeader(&reader, header, nullptr));
}

} // namespace
