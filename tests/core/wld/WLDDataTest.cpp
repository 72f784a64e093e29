/*
 * Checks how WLDData turns the bytes of a file into fragments, names and references. A test
 * usually assembles the bytes with WldWriter and WldBody, loads them through loadWld(), then
 * inspects the fragment list, the per-kind table and the lookups; the last few tests feed streams,
 * files and archives to the loaders directly. One numbering runs through them: reference n above
 * zero means the fragment at index n - 1, a negative one means the string at byte offset -n, and
 * zero means nothing. The loaders return null on failure, so the pointer is asserted before it is
 * used.
 */
#include "WldTestSupport.h"

#include "core/pfs/PFSArchive.h"
#include "core/wld/WLDFragment.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/fragments/BitmapNameFragment.h"
#include "core/wld/fragments/SpriteDefFragment.h"
#include "core/wld/fragments/SpriteFragment.h"
#include "tools/assetkit/PfsWriter.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <limits>

namespace {

// Kinds without a class of their own, so that any body will do.
const quint32 PLAIN = 0x08;
const quint32 OTHER_PLAIN = 0x16;

// The middle fragment has neither name nor body, which shows that an empty one still takes its
// place in the list and its own ID. The printed text must be empty too: a load that works writes
// nothing to stderr.
TEST(WLDDataTest, RoundTripKeepsFileOrderIdsNamesAndKinds)
{
    WldWriter writer;
    writer.addFragment(PLAIN, QStringLiteral("FIRST"), QByteArray("abc"));
    writer.addFragment(OTHER_PLAIN, QString(), QByteArray());
    writer.addFragment(PLAIN, QStringLiteral("SECOND"), QByteArray(40, 'x'));
    LoadResult loaded = loadWld(writer.toByteArray());
    ASSERT_TRUE(loaded.wld);
    EXPECT_EQ(loaded.printed, "");

    const QList<WLDFragment *> &fragments = loaded.wld->fragments();
    ASSERT_EQ(fragments.size(), 3);
    const struct
    {
        // Both kinds are constants that fit in 16 bits, which is what lets the braces below narrow
        // them from quint32. A kind above 0xFFFF would not compile here.
        quint16 kind;
        const char *name;
    } expected[] = {{PLAIN, "FIRST"}, {OTHER_PLAIN, nullptr}, {PLAIN, "SECOND"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(fragments.at(i), nullptr);
        EXPECT_EQ(fragments.at(i)->ID(), quint32(i));
        EXPECT_EQ(fragments.at(i)->kind(), expected[i].kind);
        EXPECT_FALSE(fragments.at(i)->handled());
        if (expected[i].name) {
            EXPECT_EQ(fragments.at(i)->name(), QLatin1String(expected[i].name));
        } else {
            EXPECT_TRUE(fragments.at(i)->name().isNull());
        }
    }

    // Two fragments of one kind sit in that kind's array in file order.
    const WLDFragmentTable *table = loaded.wld->table();
    // The position in this view counts fragments of the one kind, not of the file: "SECOND" has
    // index 2 in the file but 1 here. Reading past the end gives null, and so does reading a kind
    // that has no fragments.
    const WLDFragmentArray<WLDFragment> plain = table->byKind<WLDFragment>(PLAIN);
    ASSERT_EQ(plain.count(), 2u);
    EXPECT_EQ(plain.at(0), fragments.at(0));
    EXPECT_EQ(plain.at(1), fragments.at(2));
    EXPECT_EQ(plain.at(2), nullptr);
    EXPECT_EQ(table->count(OTHER_PLAIN), 1u);
    EXPECT_EQ(table->fragment(OTHER_PLAIN, 0), fragments.at(1));
    EXPECT_EQ(table->count(0x09), 0u);
    EXPECT_EQ(table->byKind<WLDFragment>(0x09).at(0), nullptr);
}

// A typed view is filled when the class asked for is exactly the one the kind is loaded as. The
// base class WLDFragment is not enough for a bitmap name, though it is right for plain kinds,
// which have no class of their own.
TEST(WLDDataTest, TypedViewsNeedTheKindsOwnClass)
{
    WldWriter writer;
    WldBody bitmap;
    // The body is the parameter 7, a length of 6 and six encoded bytes: the five letters of
    // "a.bmp" and the closing NUL, which the loaded fileName must not contain.
    bitmap.u32(7).u16(6).encodedString(QStringLiteral("a.bmp"), 6);
    writer.addFragment(BitmapNameFragment::KIND, QStringLiteral("BMP"), bitmap);
    LoadResult loaded = loadWld(writer.toByteArray());
    ASSERT_TRUE(loaded.wld);
    const WLDFragmentTable *table = loaded.wld->table();

    const WLDFragmentArray<BitmapNameFragment> bitmaps = table->byClass<BitmapNameFragment>();
    ASSERT_EQ(bitmaps.count(), 1u);
    EXPECT_EQ(bitmaps.at(0), loaded.wld->fragments().at(0));
    EXPECT_EQ(bitmaps.at(0)->fileName, QStringLiteral("a.bmp"));
    EXPECT_EQ(bitmaps.at(0)->param, 7u);
    // Asking for the wrong class gives an empty view, not a mis-strided one.
    EXPECT_EQ(table->byKind<WLDFragment>(BitmapNameFragment::KIND).count(), 0u);
    EXPECT_EQ(table->byKind<SpriteFragment>(BitmapNameFragment::KIND).count(), 0u);
    EXPECT_STREQ(WLDFragmentTable::className(BitmapNameFragment::KIND), "BitmapNameFragment");
    EXPECT_STREQ(WLDFragmentTable::className(PLAIN), "WLDFragment");
}

// The string table starts with a NUL, so ALPHA begins at offset 1, its NUL is at 6 and BETA begins
// at 7. Reference -3 therefore starts inside ALPHA and reads "PHA", while -6 lands on the NUL and
// reads an empty string. Zero, positive numbers and offsets beyond the table give a null name,
// which callers can tell from an empty one. The smallest qint32 is included because its negation
// does not fit in 32 bits.
TEST(WLDDataTest, FragmentNamesFollowTheNameReference)
{
    WldWriter writer;
    const int alpha = writer.addString(QStringLiteral("ALPHA"));
    ASSERT_EQ(alpha, -1);
    writer.addString(QStringLiteral("BETA"));
    // Has to stay the last string added: text put after it would run on from "END", and the NUL of
    // that text would then end both.
    const int last = writer.addRawString("END", false);
    const struct
    {
        qint32 nameRef;
        const char *name; // null: a null name
    } cases[] = {
        {-1, "ALPHA"}, {-3, "PHA"},      {-7, "BETA"},
        {-6, ""},      {last, ""},       {0, nullptr},
        {5, nullptr},  {-1000, nullptr}, {std::numeric_limits<qint32>::min(), nullptr},
    };
    // Fragments are written in the order of the cases, so index i below picks the fragment and its
    // expectation alike.
    for (const auto &c : cases) {
        writer.addFragmentWithNameRef(PLAIN, c.nameRef, QByteArray());
    }
    LoadResult loaded = loadWld(writer.toByteArray());
    ASSERT_TRUE(loaded.wld);
    ASSERT_EQ(loaded.wld->fragments().size(), int(sizeof(cases) / sizeof(cases[0])));
    for (int i = 0; i < loaded.wld->fragments().size(); ++i) {
        SCOPED_TRACE(cases[i].nameRef);
        const QString name = loaded.wld->fragments().at(i)->name();
        if (cases[i].name) {
            EXPECT_FALSE(name.isNull());
            EXPECT_EQ(name, QLatin1String(cases[i].name));
        } else {
            EXPECT_TRUE(name.isNull());
        }
    }
}

// The table is a NUL, "AB", a NUL and "CD" without one, 6 bytes in all. Offsets 0 to 5 are inside
// it and give a non-null string, even when that is empty; 6, negative numbers and the largest int
// give null. Unlike references, the offsets passed here are not negated.
TEST(WLDDataTest, LookupStringBounds)
{
    WldWriter writer;
    writer.addString(QStringLiteral("AB"));
    writer.addRawString("CD", false);
    LoadResult loaded = loadWld(writer.toByteArray());
    ASSERT_TRUE(loaded.wld);
    const int size = writer.stringTable().size();
    ASSERT_EQ(size, 6);
    EXPECT_TRUE(loaded.wld->lookupString(size).isNull());
    EXPECT_TRUE(loaded.wld->lookupString(-1).isNull());
    EXPECT_TRUE(loaded.wld->lookupString(std::numeric_limits<int>::max()).isNull());
    EXPECT_EQ(loaded.wld->lookupString(1), QStringLiteral("AB"));
    EXPECT_EQ(loaded.wld->lookupString(0), QString(""));
    EXPECT_FALSE(loaded.wld->lookupString(0).isNull());
    // The final string lacks its NUL: empty, not null.
    EXPECT_FALSE(loaded.wld->lookupString(4).isNull());
    EXPECT_TRUE(loaded.wld->lookupString(4).isEmpty());

    WldWriter empty;
    empty.overrideStringTableSize(0);
    // A size of zero in the header does not take away the table's leading NUL, which sits at byte
    // 28. It is cut out so that the bytes agree with the header. With no table at all, even offset
    // 0 is out of range and gives null.
    LoadResult none = loadWld(empty.toByteArray().remove(28, 1));
    ASSERT_TRUE(none.wld);
    EXPECT_TRUE(none.wld->lookupString(0).isNull());
}

// One number yields a fragment or a name, not both. With two fragments, 1 and 2 resolve to indexes
// 0 and 1, and 3 is already past the end. With "NAME" at offset 1, -3 skips two letters and gives
// "ME". Both int limits are tried, since n - 1 and -n must not lead outside the lists.
TEST(WLDDataTest, LookupReferenceResolvesNumbersAndNames)
{
    WldWriter writer;
    writer.addString(QStringLiteral("NAME"));
    writer.addFragment(PLAIN, QStringLiteral("A"), QByteArray());
    writer.addFragment(PLAIN, QStringLiteral("B"), QByteArray());
    LoadResult loaded = loadWld(writer.toByteArray());
    ASSERT_TRUE(loaded.wld);
    const struct
    {
        int number;
        int fragment; // -1: none
        const char *name;
    } cases[] = {
        {1, 0, nullptr},
        {2, 1, nullptr},
        {3, -1, nullptr},
        {std::numeric_limits<int>::max(), -1, nullptr},
        {0, -1, nullptr},
        {-1, -1, "NAME"},
        {-3, -1, "ME"},
        {-5000, -1, nullptr},
        {std::numeric_limits<int>::min(), -1, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        const WLDFragmentRef ref = loaded.wld->lookupReference(c.number);
        EXPECT_EQ(ref.fragment(),
                  c.fragment < 0 ? nullptr : loaded.wld->fragments().at(c.fragment));
        if (c.name) {
            EXPECT_EQ(ref.name(), QLatin1String(c.name));
        } else {
            EXPECT_TRUE(ref.name().isNull());
        }
    }
}

// References inside bodies are resolved while the fragments are being loaded, so a target further
// on in the file does not exist yet and becomes null. The rest of the body is still read, as the
// flags of the second sprite show.
TEST(WLDDataTest, ReferencesResolveOnlyToEarlierFragments)
{
    WldWriter writer;
    WldBody earlyDef;
    earlyDef.u32(0).u32(0);
    const unsigned int def = writer.addFragment(SpriteDefFragment::KIND, QString(), earlyDef);
    WldBody backward;
    backward.ref(def).u32(1);
    writer.addFragment(SpriteFragment::KIND, QString(), backward);
    // Refers to the definition that follows it.
    WldBody forward;
    // Index 3 is the second definition, added last. It is the same target as reference number 4 in
    // the final check.
    forward.ref(3).u32(2);
    writer.addFragment(SpriteFragment::KIND, QString(), forward);
    writer.addFragment(SpriteDefFragment::KIND, QString(), earlyDef);

    LoadResult loaded = loadWld(writer.toByteArray());
    ASSERT_TRUE(loaded.wld);
    const WLDFragmentArray<SpriteFragment> sprites = loaded.wld->table()->byClass<SpriteFragment>();
    ASSERT_EQ(sprites.count(), 2u);
    EXPECT_EQ(sprites.at(0)->def, loaded.wld->fragments().at(0));
    EXPECT_EQ(sprites.at(1)->def, nullptr);
    EXPECT_EQ(sprites.at(1)->flags, 2u);
    // Afterwards the same number resolves, since all fragments are loaded.
    EXPECT_EQ(loaded.wld->lookupReference(4).fragment(), loaded.wld->fragments().at(3));
}

// Each body is confined to the size its fragment declares, whatever lengths are written inside it.
// Both a body that asks for too much and one that reads too little must leave the next fragment
// starting at the right byte.
TEST(WLDDataTest, BodiesDoNotReachIntoTheNextFragment)
{
    WldWriter writer;
    // Claims a 200-byte name but holds only 5 bytes of it, with no NUL.
    WldBody greedy;
    greedy.u32(1).u16(200).encodedString(QStringLiteral("short"), 5);
    writer.addFragment(BitmapNameFragment::KIND, QStringLiteral("GREEDY"), greedy);
    // Long enough to supply the 195 bytes missing from the name before it, so a read across the
    // boundary would succeed and show up as a non-empty fileName.
    writer.addFragment(PLAIN, QStringLiteral("NEXT"), QByteArray(300, 'n'));
    // Reads less than its size: the rest is skipped.
    WldBody lazy;
    lazy.u32(2).u16(4).encodedString(QStringLiteral("abc")).bytes(QByteArray(50, 'z'));
    writer.addFragment(BitmapNameFragment::KIND, QStringLiteral("LAZY"), lazy);
    writer.addFragment(PLAIN, QStringLiteral("LAST"), QByteArray());

    LoadResult loaded = loadWld(writer.toByteArray());
    ASSERT_TRUE(loaded.wld);
    const QList<WLDFragment *> &fragments = loaded.wld->fragments();
    ASSERT_EQ(fragments.size(), 4);
    const auto *greedyFragment = static_cast<BitmapNameFragment *>(fragments.at(0));
    EXPECT_EQ(greedyFragment->param, 1u);
    EXPECT_TRUE(greedyFragment->fileName.isEmpty());
    EXPECT_EQ(fragments.at(1)->name(), QStringLiteral("NEXT"));
    EXPECT_EQ(static_cast<BitmapNameFragment *>(fragments.at(2))->fileName, QStringLiteral("abc"));
    EXPECT_EQ(fragments.at(3)->name(), QStringLiteral("LAST"));
    EXPECT_EQ(fragments.at(3)->ID(), 3u);
}

// With no fragments, the table still answers for each kind below the limit, with a count of zero,
// and a search returns null.
TEST(WLDDataTest, EmptyFileLoadsEmpty)
{
    LoadResult loaded = loadWld(WldWriter().toByteArray());
    ASSERT_TRUE(loaded.wld);
    EXPECT_TRUE(loaded.wld->fragments().isEmpty());
    for (unsigned int kind = 0; kind < WLDData::MAX_FRAGMENT_KINDS; ++kind) {
        EXPECT_EQ(loaded.wld->table()->count(kind), 0u);
    }
    EXPECT_EQ(loaded.wld->findFragment(PLAIN, QString()), nullptr);
}

// The table holds kinds 0 to 63. A fragment of a higher kind is skipped but keeps a null entry in
// the list, because dropping it would shift the IDs and reference numbers of all that follow.
// Users of fragments() must therefore expect null, as must those who resolve reference 2 here.
TEST(WLDDataTest, KindsOfSixtyFourAndMoreLeaveNullEntries)
{
    WldWriter writer;
    writer.addFragment(PLAIN, QStringLiteral("KEPT"), QByteArray("12"));
    writer.addFragment(64, QStringLiteral("KEPT"), QByteArray(17, '6'));
    // The low 16 bits of this kind equal PLAIN. Were it cut to 16 bits before the range check, it
    // would be counted as a second plain fragment.
    writer.addFragment(0x10008, QStringLiteral("KEPT"), QByteArray());
    writer.addFragment(0xFFFFFFFF, QString(), QByteArray(3, 'f'));
    writer.addFragment(63, QStringLiteral("TOP"), QByteArray());
    LoadResult loaded = loadWld(writer.toByteArray());
    ASSERT_TRUE(loaded.wld);
    const QList<WLDFragment *> &fragments = loaded.wld->fragments();
    ASSERT_EQ(fragments.size(), 5);
    EXPECT_NE(fragments.at(0), nullptr);
    EXPECT_EQ(fragments.at(1), nullptr);
    EXPECT_EQ(fragments.at(2), nullptr);
    EXPECT_EQ(fragments.at(3), nullptr);
    ASSERT_NE(fragments.at(4), nullptr);
    EXPECT_EQ(fragments.at(4)->ID(), 4u);
    EXPECT_EQ(fragments.at(4)->kind(), 63);
    EXPECT_EQ(loaded.wld->table()->count(PLAIN), 1u);
    EXPECT_EQ(loaded.wld->findFragment(PLAIN, QStringLiteral("KEPT")), fragments.at(0));
    EXPECT_EQ(loaded.wld->findFragment(64, QStringLiteral("KEPT")), nullptr);
    EXPECT_EQ(loaded.wld->lookupReference(2).fragment(), nullptr);
}

// Four near-identical names separate the rules: the kind must match, case matters, and of the two
// equal entries at indexes 2 and 3 the earlier one is returned.
TEST(WLDDataTest, FindFragmentMatchesKindAndExactName)
{
    WldWriter writer;
    writer.addFragment(PLAIN, QStringLiteral("Mesh"), QByteArray());
    writer.addFragment(OTHER_PLAIN, QStringLiteral("MESH"), QByteArray());
    writer.addFragment(PLAIN, QStringLiteral("MESH"), QByteArray());
    writer.addFragment(PLAIN, QStringLiteral("MESH"), QByteArray());
    LoadResult loaded = loadWld(writer.toByteArray());
    ASSERT_TRUE(loaded.wld);
    const QList<WLDFragment *> &fragments = loaded.wld->fragments();
    EXPECT_EQ(loaded.wld->findFragment(PLAIN, QStringLiteral("MESH")), fragments.at(2));
    EXPECT_EQ(loaded.wld->findFragment(OTHER_PLAIN, QStringLiteral("MESH")), fragments.at(1));
    EXPECT_EQ(loaded.wld->findFragment(PLAIN, QStringLiteral("Mesh")), fragments.at(0));
    EXPECT_EQ(loaded.wld->findFragment(PLAIN, QStringLiteral("mesh")), nullptr);
    EXPECT_EQ(loaded.wld->findFragment(0x09, QStringLiteral("MESH")), nullptr);
}

TEST(WLDDataTest, LoadsFromTheDevicePosition)
{
    WldWriter writer;
    writer.addFragment(PLAIN, QStringLiteral("AFTER_PREFIX"), QByteArray());
    QByteArray bytes = QByteArray("prefix") + writer.toByteArray();
    // QBuffer keeps a pointer to the array instead of a copy, so bytes has to outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Skips the six letters of "prefix". The loader has to read on from here; rewinding to the
    // start would make it take the prefix for the header.
    buffer.seek(6);
    std::unique_ptr<WLDData> wld(WLDData::fromStream(&buffer));
    ASSERT_TRUE(wld);
    ASSERT_EQ(wld->fragments().size(), 1);
    EXPECT_EQ(wld->fragments().at(0)->name(), QStringLiteral("AFTER_PREFIX"));
}

// A device that can only be read forwards.
class ForwardOnlyDevice : public QIODevice
{
public:
    // The device opens itself, so it can be handed to the loader at once.
    explicit ForwardOnlyDevice(const QByteArray &data) : m_data(data), m_position(0)
    {
        open(QIODevice::ReadOnly);
    }
    // Makes QIODevice refuse seek(), and bytesAvailable(), which is not overridden, then counts
    // just what is already buffered. A loader can rely on neither to skip a body or to learn the
    // total size.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // m_position never passes the end of m_data, so the count drops to 0 there and is never
        // negative.
        const qint64 count = qMin<qint64>(maxSize, m_data.size() - m_position);
        memcpy(data, m_data.constData() + m_position, size_t(count));
        m_position += count;
        return count;
    }
    // QIODevice declares this pure virtual, so it must exist; -1 reports an error.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_position;
};

TEST(WLDDataTest, LoadsFromASequentialDevice)
{
    WldWriter writer;
    // The ten-byte body has to be consumed by reading, since seeking is impossible; otherwise
    // "TWO" would not be found after it.
    writer.addFragment(PLAIN, QStringLiteral("ONE"), QByteArray(10, '1'));
    writer.addFragment(PLAIN, QStringLiteral("TWO"), QByteArray());
    ForwardOnlyDevice device(writer.toByteArray());
    std::unique_ptr<WLDData> wld(WLDData::fromStream(&device));
    ASSERT_TRUE(wld);
    ASSERT_EQ(wld->fragments().size(), 2);
    EXPECT_EQ(wld->fragments().at(1)->name(), QStringLiteral("TWO"));
}

TEST(WLDDataTest, FromFileAndFromArchive)
{
    // Declared first and so destroyed last, after the archive and the loaded data whose files lie
    // in it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WldWriter writer;
    writer.addFragment(PLAIN, QStringLiteral("IN_FILE"), QByteArray(5, 'b'));
    const QString wldPath = dir.filePath(QStringLiteral("plain.wld"));
    ASSERT_TRUE(writer.writeFile(wldPath));

    std::unique_ptr<WLDData> fromFile(WLDData::fromFile(wldPath));
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->fragments().at(0)->name(), QStringLiteral("IN_FILE"));

    // Google Test allows one capture of stderr at a time, so each one is collected before the next
    // begins. loadWld() captures as well and cannot be called in between.
    testing::internal::CaptureStderr();
    EXPECT_EQ(WLDData::fromFile(dir.filePath(QStringLiteral("missing.wld"))), nullptr);
    EXPECT_EQ(WLDData::fromArchive(nullptr, QStringLiteral("plain.wld")), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    PfsWriter pfs;
    pfs.addFile(QStringLiteral("plain.wld"), writer.toByteArray());
    const QString archivePath = dir.filePath(QStringLiteral("plain.s3d"));
    ASSERT_TRUE(pfs.writeFile(archivePath));
    PFSArchive archive(archivePath);
    ASSERT_TRUE(archive.isOpen());
    std::unique_ptr<WLDData> fromArchive(
        WLDData::fromArchive(&archive, QStringLiteral("plain.wld")));
    ASSERT_TRUE(fromArchive);
    EXPECT_EQ(fromArchive->fragments().at(0)->name(), QStringLiteral("IN_FILE"));

    testing::internal::CaptureStderr();
    // Names in the archive are matched by case. The entry is not found, and the failure appears as
    // a header that could not be read.
    EXPECT_EQ(WLDData::fromArchive(&archive, QStringLiteral("PLAIN.WLD")), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Incomplete header\n");

    // Asked for, why it failed comes back instead; a load that works leaves it empty.
    QString error = QStringLiteral("stale");
    testing::internal::CaptureStderr();
    EXPECT_EQ(WLDData::fromArchive(&archive, QStringLiteral("PLAIN.WLD"), &error), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(error, QStringLiteral("Incomplete header"));
    // The error string still holds the message of the failed load, so finding it empty afterwards
    // proves that success clears it.
    std::unique_ptr<WLDData> again(
        WLDData::fromArchive(&archive, QStringLiteral("plain.wld"), &error));
    EXPECT_TRUE(again);
    EXPECT_EQ(error, QString());
    const QString junkPath = dir.filePath(QStringLiteral("junk.wld"));
    QFile junk(junkPath);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 64 bytes are enough to fill the header, so loading gets one step further than before. The
    // table size read from these letters is far larger than what is left, hence the different
    // message.
    junk.write(QByteArray(64, 'j'));
    junk.close();
    testing::internal::CaptureStderr();
    EXPECT_EQ(WLDData::fromFile(junkPath, &error), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(error, QStringLiteral("Incomplete string table"));

    // A closed archive is treated like a null one: null comes back and nothing is printed, unlike
    // a missing entry in an open archive.
    archive.close();
    testing::internal::CaptureStderr();
    EXPECT_EQ(WLDData::fromArchive(&archive, QStringLiteral("plain.wld")), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(WLDDataTest, DecodeStringXorsWithTheRepeatingKey)
{
    // Ten bytes are longer than the eight-byte key, so indexes 8 and 9 use key bytes 0 and 1
    // again.
    const QByteArray plain("ABCDEFGHIJ");
    const unsigned char key[8] = {0x1D, 0x4E, 0x83, 0x07, 0xB2, 0x5C, 0xE9, 0x61};
    const QByteArray decoded = WLDData::decodeString(plain);
    ASSERT_EQ(decoded.size(), plain.size());
    for (int i = 0; i < plain.size(); ++i) {
        // Both sides are cut to quint8 because the XOR yields an int, while a decoded char of 0x80
        // or more may be negative.
        EXPECT_EQ(quint8(decoded.at(i)), quint8(plain.at(i) ^ key[i % 8])) << i;
    }
    // XOR with the same key undoes itself, so one function serves for both encoding and decoding.
    EXPECT_EQ(WLDData::decodeString(decoded), plain);
    EXPECT_TRUE(WLDData::decodeString(QByteArray()).isEmpty());
}

} // namespace
