/*
 * Checks that RegionVisibility, which holds region numbers as runs, yields what a plain decoder
 * here gets from the same coded bytes. That decoder is the reference for hand-written cases, for
 * random lists and for whole zones. The later tests send lists through a written file and its
 * loader; for the stress zone, a second small parser fetches the coded bytes without that loader.
 * Numbering restarts at 1 in each list, so both sides must take the lists in the same order.
 */
#include "LoadedWld.h"

#include "core/pfs/PFSArchive.h"
#include "core/stream/StreamReader.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/fragments/RegionFragment.h"
#include "core/wld/fragments/RegionVisibility.h"
#include "tools/assetkit/WldRegionWriter.h"
#include "tools/stress-world/StressWorld.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// The coding read one region at a time into a plain list, as lists were kept before runs.
void decodeOneByOne(const QByteArray &coded, QVector<quint16> &regions)
{
    const uchar *b = reinterpret_cast<const uchar *>(coded.constData());
    const int n = coded.size();
    unsigned int r = 1;
    auto add = [&](unsigned int k) {
        // Adding stops at region 0xFFFF, the largest a quint16 holds, and when the output reaches
        // MAX_REGIONS, which counts the regions of earlier lists too. A region not added does not
        // advance r.
        for (unsigned int j = 0;
             j < k && r <= 0xFFFF && unsigned(regions.size()) < RegionVisibility::MAX_REGIONS;
             ++j) {
            regions.append(quint16(r++));
        }
    };
    for (int pos = 0; pos < n && r <= 0xFFFF;) {
        const unsigned int code = b[pos++];
        // The two counted codes are taken first because the ranges below include them: 0x3F would
        // pass as skip 7 and add 7, 0xFF as add 63.
        if (code == 0x3F || code == 0xFF) {
            // A count cut short ends the list but keeps what came before: C1 FF 02 leaves region 1
            // alone.
            if (n - pos < 2) {
                break;
            }
            // Low byte first: in 3F 00 01 C1 the count is 256, so r goes from 1 to 257 and the
            // list is just region 257.
            const unsigned int count = b[pos] | (b[pos + 1] << 8);
            pos += 2;
            if (code == 0x3F) {
                r += count;
            } else {
                add(count);
            }
        } else if (code <= 0x3E) {
            r += code;
        } else if (code <= 0x7F) {
            // Skip in bits 3 to 5, add in bits 0 to 2: 0x4A skips 1 and adds 2, giving regions 2
            // and 3.
            r += (code >> 3) & 7;
            add(code & 7);
        } else if (code <= 0xBF) {
            // Here the add comes first: 91 C1 adds 1 and 2, skips 3 and adds 4.
            add((code >> 3) & 7);
            r += code & 7;
        } else {
            add(code - 0xC0);
        }
    }
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        out.append(char(v));
    }
    return out;
}

// Lists as a zone's would be, and as a hostile file could make them.
QVector<QByteArray> randomLists(std::mt19937 &random, int count)
{
    QVector<QByteArray> lists;
    for (int i = 0; i < count; ++i) {
        QByteArray list;
        // Even lengths from 0 to 46 bytes, so that a list also divides into the two-byte entries
        // of the word coding.
        const int length = int(random() % 24) * 2;
        for (int k = 0; k < length; ++k) {
            // Counted items are rarer, so that lists do not run past the last region at once.
            const unsigned int code = random() % 256;
            list.append(char((code == 0x3F || code == 0xFF) && random() % 4 ? 0xC1 : code));
        }
        lists.append(list);
    }
    return lists;
}

void expectSameRegions(const RegionVisibility &compact, const QVector<quint16> &list)
{
    EXPECT_EQ(compact.toList(), list);
    EXPECT_EQ(compact.size(), list.size());
    EXPECT_EQ(compact.isEmpty(), list.isEmpty());
    QVector<quint16> iterated;
    for (quint16 region : compact) {
        iterated.append(region);
    }
    EXPECT_EQ(iterated, list);
    // A run stands for at least one region, so more runs than regions would mean empty ones.
    EXPECT_LE(compact.runs().size(), list.size());
}

TEST(RegionVisibility, RunsYieldTheRegionsOfTheCodedLists)
{
    // Traced by hand: 02 C3 skips to 3 and adds 3, 4, 5. C2 C3 41 FF 05 00 adds 2, 3, 1 and 5
    // regions without a gap, 1 to 11. 3F FD FF moves r to 65534, so the counted add after it
    // yields 65534 and 65535 and the final C1 nothing.
    const struct
    {
        const char *what;
        QVector<QByteArray> lists;
    } cases[] = {
        {"nothing", {}},
        {"an empty list", {QByteArray()}},
        {"skip then add", {bytes({0x02, 0xC3})}},
        {"skip and add in one byte", {bytes({0x4A})}},
        {"add and skip in one byte", {bytes({0x91, 0xC1})}},
        {"counted add", {bytes({0xFF, 0x02, 0x00})}},
        {"counted skip", {bytes({0x3F, 0x00, 0x01, 0xC1})}},
        {"adds that continue each other", {bytes({0xC2, 0xC3, 0x41, 0xFF, 0x05, 0x00})}},
        {"two lists, each from region 1", {bytes({0x02, 0xC3}), bytes({0xC2})}},
        {"a list that ends inside a counted add", {bytes({0xC1, 0xFF, 0x02})}},
        {"a list that ends inside a counted skip", {bytes({0xC1, 0x3F})}},
        {"past the last region", {bytes({0x3F, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xC1})}},
        {"a list of every region, twice", {bytes({0xFF, 0xFF, 0xFF}), bytes({0xFF, 0xFF, 0xFF})}},
        {"more than a region may list",
         QVector<QByteArray>(20, bytes({0xFF, 0xFF, 0xFF, 0x3F, 0x01, 0x00}))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RegionVisibility compact;
        QVector<quint16> list;
        for (const QByteArray &coded : c.lists) {
            compact.appendCoded(coded);
            decodeOneByOne(coded, list);
        }
        expectSameRegions(compact, list);
    }

    std::mt19937 random(20270101);
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        const QVector<QByteArray> lists = randomLists(random, 1 + round % 3);
        RegionVisibility compact;
        QVector<quint16> list;
        for (const QByteArray &coded : lists) {
            compact.appendCoded(coded);
            decodeOneByOne(coded, list);
        }
        expectSameRegions(compact, list);
    }
}

TEST(RegionVisibility, CopiesAndAppendsKeepTheOrder)
{
    RegionVisibility first, second;
    first.appendCoded(bytes({0x02, 0xC3}));
    second.appendCoded(bytes({0xC4}));
    RegionVisibility joined;
    joined += first;
    // Taken over whole while empty.
    EXPECT_EQ(joined.runs().constData(), first.runs().constData());
    // joined still shares the storage of first here, so the append has to detach; if it wrote in
    // place, the check of first below would fail.
    joined += second;
    EXPECT_EQ(joined.toList(), QVector<quint16>({3, 4, 5, 1, 2, 3, 4}));
    EXPECT_EQ(first.toList(), QVector<quint16>({3, 4, 5}));
    // C3 and a counted add of 4 cover 3 to 5 and 6 to 9, C7 covers 3 to 9 at once. Equality and
    // the single run show that touching runs are merged.
    RegionVisibility same;
    same.appendCoded(bytes({0x02, 0xC3, 0xFF, 0x04, 0x00}));
    RegionVisibility continued;
    continued.appendCoded(bytes({0x02, 0xC7}));
    EXPECT_EQ(same, continued);
    EXPECT_EQ(same.runs().size(), 1);
    EXPECT_NE(same, first);
}

// Regions written with byte-coded and with word-coded lists load as the lists decode.
TEST(RegionVisibility, BothCodingsLoadAsTheListsDecode)
{
    std::mt19937 random(7);
    for (quint32 flags :
         {RegionFragment::BYTE_CODED_VISIBILITY, RegionFragment::WORD_CODED_VISIBILITY}) {
        for (int round = 0; round < 50; ++round) {
            SCOPED_TRACE(flags);
            SCOPED_TRACE(round);
            WldWriter writer;
            WldRegionWriter::Region region;
            region.flags = flags;
            region.codedLists = randomLists(random, 1 + round % 4);
            const unsigned int id = WldRegionWriter::addRegion(writer, "R1", region);
            LoadedWld loaded(writer);
            RegionFragment *r = loaded.get<RegionFragment>(id);
            ASSERT_TRUE(r);
            QVector<quint16> list;
            for (const QByteArray &coded : region.codedLists) {
                decodeOneByOne(coded, list);
            }
            expectSameRegions(r->visibleRegions, list);
        }
    }
}

// Every coded list of the zone's region fragments, read from the file apart from the loader.
QVector<QVector<QByteArray>> regionLists(const QByteArray &file)
{
    QVector<QVector<QByteArray>> regions;
    StreamReader reader(file.constData(), unsigned(file.size()));
    quint32 header[7];
    if (!reader.unpackArray("I", 7, header) || !reader.skip(header[5])) {
        return regions;
    }
    for (quint32 i = 0; i < header[2]; ++i) {
        quint32 size = 0, kind = 0;
        if (!reader.unpackFields("II", &size, &kind) || size > reader.left()) {
            break;
        }
        // left() turned into a position in the file. The 4 passes over the first word of the body,
        // which the size includes, hence size - 4 below.
        const char *body = file.constData() + (file.size() - int(reader.left())) + 4;
        reader.skip(size);
        if (kind != RegionFragment::KIND) {
            continue;
        }
        StreamReader region(body, size - 4);
        quint32 flags = 0, ref = 0, params[8];
        region.unpackFields("II", &flags, &ref);
        region.unpackArray("I", 8, params);
        // Passes three tables with items of 12, 8 and 28 bytes to reach the lists; the ull factors
        // keep large counts from wrapping at 32 bits.
        region.skip(12ull * params[0] + 8ull * params[1] + 28ull * params[6]);
        QVector<QByteArray> lists;
        // The codes are the same in both forms; only the unit of the length differs, so 10 entries
        // are 10 bytes or 20.
        const unsigned int entry = flags & RegionFragment::BYTE_CODED_VISIBILITY ? 1 : 2;
        for (quint32 l = 0; l < params[7] && (flags & 0x90); ++l) {
            quint16 entries = 0;
            region.unpackFields("H", &entries);
            QByteArray coded(int(entries * entry), '\0');
            region.unpackArray("B", unsigned(coded.size()), coded.data());
            lists.append(coded);
        }
        // Added even without lists, so that index i here and in the loaded zone mean the same
        // region.
        regions.append(lists);
    }
    return regions;
}

TEST(RegionVisibility, TheStressZoneLoadsAsItsListsDecodeInAFractionOfTheMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    StressWorld world(dir.path(), StressWorld::sizeAt(1));
    ASSERT_TRUE(world.write()) << world.error().toStdString();
    PFSArchive archive(QDir(dir.path()).filePath(StressWorld::zoneName() + ".s3d"));
    const QByteArray file = archive.unpackFile(StressWorld::zoneName() + ".wld");
    const QVector<QVector<QByteArray>> lists = regionLists(file);
    LoadedWld loaded(file);
    ASSERT_TRUE(loaded.loaded());
    const WLDFragmentArray<RegionFragment> regions =
        loaded.wld()->table()->byClass<RegionFragment>();
    ASSERT_EQ(int(regions.count()), world.regionCount());
    ASSERT_EQ(lists.size(), int(regions.count()));
    qint64 listBytes = 0, runBytes = 0;
    for (unsigned int i = 0; i < regions.count(); ++i) {
        QVector<quint16> list;
        for (const QByteArray &coded : lists[int(i)]) {
            decodeOneByOne(coded, list);
        }
        ASSERT_EQ(regions[i]->visibleRegions.toList(), list) << "region " << i + 1;
        listBytes += list.size() * qint64(sizeof(quint16));
        runBytes +=
            regions[i]->visibleRegions.runs().size() * qint64(sizeof(RegionVisibility::Run));
    }
    EXPECT_GT(listBytes, 0);
    // Runs must take under an eighth of the plain lists: against 8000 bytes of numbers, at most
    // 999. Container overhead is left out on both sides.
    EXPECT_LT(runBytes * 8, listBytes);
}

} // namespace
