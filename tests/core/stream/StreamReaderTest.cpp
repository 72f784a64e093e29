/*
 * Checks that StreamReader turns little-endian bytes into packed fields, records and strings as a
 * format string directs, and what is left consumed and written when data runs out. Most tests read
 * from a QBuffer; a device that yields single bytes forces reads to be pieced together, and a
 * subclass adds a format character. The last tests use reads over a device as the reference that
 * reads straight from memory must match.
 */
#include "core/stream/StreamReader.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// A sequential device that hands out at most one byte per read, so every
// multi-byte read has to ask again for what is still missing.
class TrickleDevice : public QIODevice
{
public:
    explicit TrickleDevice(const QByteArray &data) : m_data(data), m_pos(0)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The end shows as 0 bytes rather than -1, so a reader that asks again for missing bytes
        // has to take no progress as the end, or it would never stop.
        if (m_pos >= m_data.size() || maxSize <= 0) {
            return 0;
        }
        data[0] = m_data[m_pos++];
        return 1;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    int m_pos;
};

// Adds a format character the way record readers of richer formats do.
class PairReader : public StreamReader
{
public:
    using StreamReader::StreamReader;
    // Handles 'P' as two consecutive 'H' fields and passes other characters to the base class. The
    // second half is tried only if the first was read, so a cut pair fails as a whole.
    bool unpackField(char type, void *destination) override
    {
        if (type != 'P') {
            return StreamReader::unpackField(type, destination);
        }
        quint16 *pair = static_cast<quint16 *>(destination);
        return StreamReader::unpackField('H', pair) && StreamReader::unpackField('H', pair + 1);
    }

protected:
    // Must agree with what unpackField writes for 'P', two quint16 or 4 bytes, because structSize
    // adds up these sizes and the layout of records follows from them.
    unsigned int fieldSize(char type) const override
    {
        return type == 'P' ? 4 : StreamReader::fieldSize(type);
    }
};

struct Header
{
    quint32 first;
    quint8 bytes[4];
    quint32 last;
};
// unpackStruct writes fields back to back, at offsets 0, 4 to 7 and 8 here. Padding would put the
// members elsewhere and the test would compare the wrong bytes.
static_assert(sizeof(Header) == 12, "no padding in the test record");

// Takes ints so that values above 127, such as 0xFE, can be listed without a cast for each.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        out.append(static_cast<char>(v));
    }
    return out;
}

TEST(StreamReaderTest, UnpackStructFillsConsecutivePlaces)
{
    // The lowest byte comes first: 78 56 34 12 is 0x12345678, and 1 0 2 0 is 0x00020001.
    QByteArray data = bytesOf({0x78, 0x56, 0x34, 0x12, 'P', 'F', 'S', ' ', 1, 0, 2, 0});
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    StreamReader reader(&buffer);
    Header header;
    ASSERT_TRUE(reader.unpackStruct("IbbbbI", &header));
    EXPECT_EQ(header.first, 0x12345678u);
    EXPECT_EQ(std::memcmp(header.bytes, "PFS ", 4), 0);
    EXPECT_EQ(header.last, 0x20001u);
    EXPECT_EQ(buffer.pos(), 12);
}

TEST(StreamReaderTest, UnpackFieldsGoesToEachPointerWithTheDestinationsSignedness)
{
    // FE FF is 0xFFFE, which is -2 in a qint16, and 80 is -128 in a qint8. The next four bytes
    // form 0x3F800000, the bit pattern of 1.0f, and the four FF bytes give -1.
    QByteArray data = bytesOf({0xFE, 0xFF, 0x80, 0x00, 0x00, 0x80, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF});
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    StreamReader reader(&buffer);
    qint16 h = 0;
    qint8 b = 0;
    float f = 0;
    qint32 i = 0;
    ASSERT_TRUE(reader.unpackFields("hbfi", &h, &b, &f, &i));
    EXPECT_EQ(h, -2);
    EXPECT_EQ(b, -128);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(i, -1);
}

TEST(StreamReaderTest, FailuresStopAtTheFailingFieldAndKeepWhatWasConsumed)
{
    QByteArray data = bytesOf({1, 0, 0, 0, 2, 0, 0});
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    StreamReader reader(&buffer);
    quint32 first = 0;
    quint32 second = 0xDEAD;
    // 'I' succeeds and takes four bytes; 'x' then fails without taking any, so the position is 4
    // and second keeps its value. The following 'I' finds three bytes, fails and still uses them
    // up, which moves the position to 7. A caller that wants to retry has to seek back itself.
    EXPECT_FALSE(reader.unpackFields("Ix", &first, &second)) << "unknown character";
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 0xDEADu);
    EXPECT_EQ(buffer.pos(), 4);
    EXPECT_FALSE(reader.unpackFields("I", &second)) << "three bytes left";
    EXPECT_EQ(buffer.pos(), 7) << "no read is undone";
}

TEST(StreamReaderTest, UnpackArrayReadsRecordsOfStructSize)
{
    QByteArray data = bytesOf({1, 0, 10, 2, 0, 20, 3, 0, 30, 4});
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    StreamReader reader(&buffer);
    // Records are packed to 2 + 1 = 3 bytes, so three fill the array exactly and one of the ten
    // input bytes remains for the failing read below.
    unsigned char records[9] = {};
    ASSERT_TRUE(reader.unpackArray("Hb", 3, records));
    for (int r = 0; r < 3; ++r) {
        quint16 h;
        // Records start at offsets 0, 3 and 6, so the second one's 'H' lies at an odd address;
        // copying avoids a misaligned access.
        std::memcpy(&h, records + 3 * r, 2);
        EXPECT_EQ(h, r + 1);
        EXPECT_EQ(records[3 * r + 2], 10 * (r + 1));
    }
    unsigned char more[6] = {};
    EXPECT_FALSE(reader.unpackArray("Hb", 2, more)) << "one byte left for two records";
}

TEST(StreamReaderTest, StructSize)
{
    QBuffer buffer;
    // The buffer is never opened, as sizes depend on the format alone.
    StreamReader reader(&buffer);
    PairReader pairs(&buffer);
    const struct
    {
        const char *format;
        unsigned int size;
    } cases[] = {{"IIi", 12}, {"BbHhIif", 18}, {"", 0}, {"IxI", 8}};
    // Sizes are plain sums without alignment: "BbHhIif" is 1 + 1 + 2 + 2 + 4 + 4 + 4 = 18. An
    // unknown character counts as 0, so "IxI" is 8.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(reader.structSize(c.format), c.size);
    }
    // The base class does not know 'P' and counts only the 'I'; the subclass adds 4 for it.
    EXPECT_EQ(reader.structSize("PI"), 4u);
    EXPECT_EQ(pairs.structSize("PI"), 8u) << "subclass field sizes count";
}

TEST(StreamReaderTest, SubclassCharactersDriveStructAndArrayLayout)
{
    QByteArray data = bytesOf({1, 0, 2, 0, 9, 3, 0, 4, 0, 8});
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    PairReader reader(&buffer);
    unsigned char records[10] = {};
    // Each record is 4 + 1 = 5 bytes, so the second must start at offset 5. With packed fields on
    // a little-endian host the output equals the input byte for byte.
    ASSERT_TRUE(reader.unpackArray("Pb", 2, records));
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(records), 10), data);
}

struct StringCase
{
    const char *name;
    QByteArray data;
    unsigned int length;
    bool ok;
    QString text;
};

TEST(StreamReaderTest, ReadString)
{
    // The first row passes its size explicitly because the QByteArray constructor would otherwise
    // stop at the NUL. The byte E9 must become the single character U+00E9, as in Latin-1. In the
    // last row the length would be -16 as a signed 32-bit int, so it has to be compared unsigned
    // with what is there.
    const StringCase cases[] = {
        {"stops at the first NUL", QByteArray("abc\0xyz", 7), 7, true, "abc"},
        {"no NUL: every byte", "abcd", 4, true, "abcd"},
        {"length 0", "abcd", 0, true, ""},
        {"8-bit text", bytesOf({'c', 0xE9, 0}), 3, true, QString::fromLatin1("c\xE9")},
        {"fewer bytes arrive", "abc", 4, false, ""},
        {"length from hostile input", "abc", 0xFFFFFFF0u, false, ""},
    };
    for (const StringCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A random access device can tell how much is left before reading; the sequential one
        // reveals a shortage only when its bytes run out. Both must give the same answer.
        for (bool sequential : {false, true}) {
            SCOPED_TRACE(sequential ? "sequential" : "random access");
            QByteArray data = c.data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::ReadOnly);
            TrickleDevice trickle(c.data);
            StreamReader reader(sequential ? static_cast<QIODevice *>(&trickle) : &buffer);
            // Starts non-empty so that the row of length 0 passes only if the reader really stores
            // an empty string.
            QString text = "unchanged";
            EXPECT_EQ(reader.readString(c.length, &text), c.ok);
            if (c.ok) {
                EXPECT_EQ(text, c.text);
            }
        }
    }
}

TEST(StreamReaderTest, PrimitiveReadsGatherPiecesFromASequentialDevice)
{
    TrickleDevice device(bytesOf({0x78, 0x56, 0x34, 0x12, 0xCD, 0xAB, 7}));
    StreamReader reader(&device);
    quint32 word = 0;
    quint16 half = 0;
    quint8 byte = 0;
    ASSERT_TRUE(reader.unpackFields("IHB", &word, &half, &byte));
    EXPECT_EQ(word, 0x12345678u);
    EXPECT_EQ(half, 0xABCDu);
    EXPECT_EQ(byte, 7u);
    // The fields above took 4 + 2 + 1 = 7 bytes, which is all of them.
    EXPECT_FALSE(reader.unpackFields("B", &byte)) << "end of data";
}

// The same reads over memory and over a buffer of the same bytes: the same results, the same
// values, the same bytes left, short reads included.
TEST(StreamReaderTest, ReaderOverMemoryReadsAsOneOverABuffer)
{
    const QByteArray data = bytesOf({0x78, 0x56, 0x34, 0x12, 'a', 'b', 0, 'c', 0xFE, 0xFF, 9});
    using Step = std::function<QString(StreamReader &)>;
    // The steps share one position per reader, so their order matters: 'I' takes 4 of the 11
    // bytes, the string takes 3 more including its NUL, and skip(1) passes the 'c'. Each step
    // folds its result and value into one string for comparison. In the chained arg calls the read
    // comes before v is taken, because C++17 evaluates the object of a call before its arguments.
    const std::vector<Step> steps = {
        [](StreamReader &r) {
            quint32 v = 0;
            return QString("I %1 %2").arg(r.unpackFields("I", &v)).arg(v, 0, 16);
        },
        [](StreamReader &r) {
            QString text;
            return QString("S %1 %2").arg(r.readString(3, &text)).arg(text);
        },
        [](StreamReader &r) { return QString("skip %1").arg(r.skip(1)); },
        [](StreamReader &r) { return QString("skip past %1").arg(r.skip(100)); },
        [](StreamReader &r) {
            qint16 v = 0;
            return QString("h %1 %2").arg(r.unpackFields("h", &v)).arg(v);
        },
        [](StreamReader &r) {
            quint32 v = 0;
            return QString("short I %1").arg(r.unpackFields("I", &v));
        },
        [](StreamReader &r) {
            quint8 v = 0;
            return QString("at the end B %1").arg(r.unpackFields("B", &v));
        },
    };
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    StreamReader overBuffer(&buffer);
    StreamReader overMemory(data.constData(), unsigned(data.size()));
    EXPECT_EQ(overMemory.stream(), nullptr);
    for (const Step &step : steps) {
        const QString expected = step(overBuffer);
        SCOPED_TRACE(expected.toStdString());
        EXPECT_EQ(step(overMemory), expected);
        EXPECT_EQ(overMemory.left(), overBuffer.left());
    }

    // Of 11 bytes, 4 are available, 12 is one too many and the last length is far beyond. Fresh
    // readers are made for each, since a failed read may move the position.
    for (unsigned int length : {4u, 12u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(length);
        QBuffer again(&copy);
        again.open(QIODevice::ReadOnly);
        StreamReader fromBuffer(&again);
        StreamReader fromMemory(data.constData(), unsigned(data.size()));
        QString a, b;
        EXPECT_EQ(fromMemory.readString(length, &b), fromBuffer.readString(length, &a));
        EXPECT_EQ(b, a);
    }
}

// Records read from memory in one copy must come out as field-by-field reads over a device
// give them: the same values, the same result, and, for a cut record, the same bytes
// consumed and written.
TEST(StreamReaderTest, BulkRecordsFromMemoryMatchFieldReadsOverABuffer)
{
    QByteArray data;
    for (int i = 0; i < 64; ++i) {
        // 37 is odd, so the 64 values all differ modulo 256 and a byte copied to the wrong place
        // shows up.
        data.append(char(i * 37 + 11));
    }
    // The rows lie on both sides of an exact fit: ten "hhh" records need 60 bytes and fit in 60,
    // while eleven need 66 and are cut at 64, inside the last record. Zero records succeed even
    // without data.
    const struct
    {
        const char *format;
        unsigned int count;
        unsigned int size;
    } cases[] = {
        {"hhh", 10, 64},        {"hhh", 10, 60},    {"hhh", 11, 64}, {"HHHH", 3, 20},
        {"BBBB", 100, 64},      {"If", 8, 64},      {"If", 9, 64},   {"bbb", 21, 64},
        {"I", 0xFFFFFFFFu, 64}, {"IIIIIII", 1, 27}, {"H", 0, 0},     {"B", 3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " x" + std::to_string(c.count) + " of " +
                     std::to_string(c.size));
        QByteArray bytes = data.left(int(c.size));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        StreamReader overBuffer(&buffer);
        StreamReader overMemory(bytes.constData(), unsigned(bytes.size()));
        // Room for what could be there, not for the count.
        std::vector<char> expected(128, 'x'), got(128, 'x');
        const unsigned int record = overMemory.structSize(c.format);
        // The reader cannot know how large the destination is, so the count is cut to what 128
        // bytes hold: 100 records of "BBBB" become 32. A format must have a size above 0 here,
        // because it is the divisor.
        const unsigned int count = qMin(c.count, unsigned(got.size()) / record);
        const bool fits = count == c.count;
        const bool expectedOk = overBuffer.unpackArray(c.format, count, expected.data());
        EXPECT_EQ(overMemory.unpackArray(c.format, count, got.data()), expectedOk);
        // Compares the whole vector including its 'x' filler, so a write past the expected end is
        // caught as well as a missing one.
        EXPECT_EQ(got, expected);
        EXPECT_EQ(overMemory.left(), overBuffer.left());
        // Only an uncut count has its outcome checked against the arithmetic; for the others it is
        // enough that both readers agree.
        if (fits) {
            EXPECT_EQ(expectedOk, quint64(count) * record <= c.size);
        }
        // The same comparison for a single record on fresh readers: "IIIIIII" needs 28 bytes and
        // has 27, so its seventh field is the one cut.
        std::vector<char> oneExpected(64, 'y'), oneGot(64, 'y');
        QBuffer again(&bytes);
        again.open(QIODevice::ReadOnly);
        StreamReader structOverBuffer(&again);
        StreamReader structOverMemory(bytes.constData(), unsigned(bytes.size()));
        EXPECT_EQ(structOverMemory.unpackStruct(c.format, oneGot.data()),
                  structOverBuffer.unpackStruct(c.format, oneExpected.data()));
        EXPECT_EQ(oneGot, oneExpected);
        EXPECT_EQ(structOverMemory.left(), structOverBuffer.left());
    }
}

} // namespace
