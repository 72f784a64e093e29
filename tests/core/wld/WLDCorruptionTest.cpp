/*
 * Feeds damaged WLD files to the loader: cut short, with false counts and sizes, or with bodies of
 * extreme values. Damage to the header or string table makes the whole load fail with a message,
 * whereas damage among the fragments keeps the ones before it. WldWriter builds a valid file and
 * its overrides then falsify single fields, so each case differs from a good file in a known way.
 */
#include "WldTestSupport.h"

#include "core/wld/WLDFragment.h"
#include "core/wld/WLDFragmentTable.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldWriter.h"

namespace {

const quint32 PLAIN = 0x08;

// Three plain fragments and one of every typed kind with a short body, so
// that every fragment class meets a body that ends early.
WldWriter sampleWriter()
{
    WldWriter writer;
    writer.addFragment(PLAIN, QStringLiteral("ONE"), QByteArray(9, '1'));
    writer.addFragment(PLAIN, QStringLiteral("TWO"), QByteArray());
    for (unsigned int kind = 0; kind < WLDData::MAX_FRAGMENT_KINDS; ++kind) {
        // A kind whose class name is the base class has no typed reader and is left out. The
        // others get eight FF bytes, so a count or reference read from them has its largest value.
        if (qstrcmp(WLDFragmentTable::className(kind), "WLDFragment") != 0) {
            writer.addFragment(kind, QString(), WldBody().u32(0xFFFFFFFF).u32(0xFFFFFFFF).data());
        }
    }
    writer.addFragment(PLAIN, QStringLiteral("THREE"), QByteArray(3, '3'));
    return writer;
}

TEST(WLDCorruptionTest, HeaderAndStringTableFailures)
{
    WldWriter withStrings;
    withStrings.addString(QStringLiteral("SOME NAMES"));
    const QByteArray good = withStrings.toByteArray();
    WldWriter hugeTable;
    hugeTable.overrideStringTableSize(0xFFFFFFFF);
    // A copy of the good writer, so only the size field differs: it claims one byte more than the
    // file has.
    WldWriter longTable = withStrings;
    longTable.overrideStringTableSize(quint32(withStrings.stringTable().size() + 1));

    // 27 bytes is one short of the 28-byte header. The good file has no fragments and so ends with
    // its string table, which is why dropping its last byte cuts the table. Messages are compared
    // in full, so any further output would fail the test too.
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {"empty", QByteArray(), "Incomplete header\n"},
        {"one byte", QByteArray(1, '\0'), "Incomplete header\n"},
        {"27 bytes", good.left(27), "Incomplete header\n"},
        {"table cut", good.left(good.size() - 1), "Incomplete string table\n"},
        {"table size one too many", longTable.toByteArray(), "Incomplete string table\n"},
        {"table size 4 GiB", hugeTable.toByteArray(), "Incomplete string table\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LoadResult loaded = loadWld(c.bytes);
        EXPECT_FALSE(loaded.wld);
        EXPECT_EQ(loaded.printed, c.message);
    }
}

// Cut a file at every length: whatever is cut, loading keeps exactly the
// fragments that are whole and never reads outside the data.
TEST(WLDCorruptionTest, TruncationKeepsTheWholeFragments)
{
    const WldWriter writer = sampleWriter();
    const QByteArray full = writer.toByteArray();
    // Shorter cuts would damage the header or string table, which is a failed load rather than a
    // shorter list of fragments.
    const int fragmentsStart = writer.fragmentOffset(0);
    for (int length = fragmentsStart; length <= full.size(); ++length) {
        SCOPED_TRACE(length);
        LoadResult loaded = loadWld(full.left(length));
        ASSERT_TRUE(loaded.wld);
        EXPECT_EQ(loaded.printed, "");
        int whole = 0;
        // Works out the expected count from the writer's offsets: a fragment ends where the next
        // begins, or at the end of the file for the last. One that ends exactly at the cut is
        // whole; one byte less and it is dropped.
        while (whole < int(writer.fragmentCount())) {
            const int end = whole + 1 < int(writer.fragmentCount())
                                ? writer.fragmentOffset(whole + 1)
                                : full.size();
            if (end > length) {
                break;
            }
            ++whole;
        }
        ASSERT_EQ(loaded.wld->fragments().size(), whole);
        // The table by kind must hold the same fragments as the list, so the sums over its kinds
        // have to agree with it.
        unsigned int inTable = 0;
        for (unsigned int kind = 0; kind < WLDData::MAX_FRAGMENT_KINDS; ++kind) {
            inTable += loaded.wld->table()->count(kind);
        }
        EXPECT_EQ(inTable, unsigned(whole));
    }
}

TEST(WLDCorruptionTest, CountsAndSizesBeyondTheData)
{
    // The header's count is an upper bound: 1000 still loads the three that exist, and 2 leaves
    // the third unread. A size past the end stops loading there, so a false size on B loses C as
    // well. C's true size is 7, a 4-byte name reference and 3 body bytes: 8 runs past the end,
    // while 5 merely shortens the body.
    const struct
    {
        const char *what;
        quint32 count; // fragment count in the header
        int sizeOf;    // fragment whose size field is overridden, -1: none
        quint32 size;  // its size field
        int expected;  // fragments loaded
    } cases[] = {
        {"count beyond the data", 1000, -1, 0, 3}, {"count 4 billion", 0xFFFFFFFF, -1, 0, 3},
        {"count below the data", 2, -1, 0, 2},     {"count 0", 0, -1, 0, 0},
        {"first size 4 GiB", 3, 0, 0xFFFFFFFF, 0}, {"middle size past the end", 3, 1, 5000, 1},
        {"last size one too many", 3, 2, 8, 2},    {"last size two too few", 3, 2, 5, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WldWriter writer;
        writer.addFragment(PLAIN, QStringLiteral("A"), QByteArray(10, 'a'));
        writer.addFragment(PLAIN, QStringLiteral("B"), QByteArray());
        writer.addFragment(PLAIN, QStringLiteral("C"), QByteArray(3, 'c'));
        writer.overrideFragmentCount(c.count);
        if (c.sizeOf >= 0) {
            writer.overrideFragmentSize(unsigned(c.sizeOf), c.size);
        }
        LoadResult loaded = loadWld(writer.toByteArray());
        ASSERT_TRUE(loaded.wld);
        ASSERT_EQ(loaded.wld->fragments().size(), c.expected);
        EXPECT_EQ(loaded.wld->table()->count(PLAIN), unsigned(c.expected));
        for (int i = 0; i < c.expected; ++i) {
            // The survivors must be the leading fragments in file order, with their names still
            // resolved.
            EXPECT_EQ(loaded.wld->fragments().at(i)->name(), QString(QChar('A' + i)));
        }
    }
}

// Every typed class reading its body from hostile bytes: none may read past
// its body, allocate by a count it cannot hold, or crash.
TEST(WLDCorruptionTest, TypedBodiesOfHostileBytes)
{
    // All FF bytes read as -1 or as the largest unsigned value, depending on the field. The third
    // pattern mixes in the largest and smallest signed 32-bit numbers, where sign and overflow
    // errors show. One byte is too short for any 16-bit or 32-bit field.
    const QByteArray patterns[] = {
        QByteArray(64, '\xFF'),
        QByteArray(64, '\x80'),
        WldBody().u32(0xFFFFFFFF).u32(0x7FFFFFFF).u32(0x80000000).u32(0xFFFFFFFF).data(),
        QByteArray(1, '\x01'),
        QByteArray(),
    };
    for (const QByteArray &pattern : patterns) {
        WldWriter writer;
        writer.addFragment(PLAIN, QStringLiteral("BEFORE"), QByteArray());
        for (unsigned int kind = 0; kind < WLDData::MAX_FRAGMENT_KINDS; ++kind) {
            writer.addFragment(kind, QString(), pattern);
        }
        writer.addFragment(PLAIN, QStringLiteral("AFTER"), QByteArray());
        LoadResult loaded = loadWld(writer.toByteArray());
        ASSERT_TRUE(loaded.wld);
        // Every kind yields a fragment even if its body makes no sense, plus the two plain ones
        // around them. Finding AFTER with its name shows that a bad body does not shift where the
        // next fragment starts.
        ASSERT_EQ(loaded.wld->fragments().size(), int(WLDData::MAX_FRAGMENT_KINDS) + 2);
        EXPECT_EQ(loaded.wld->fragments().last()->name(), QStringLiteral("AFTER"));
    }
}

} // namespace
