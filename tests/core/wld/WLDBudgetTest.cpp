/*
 * Checks that loading a WLD file stops with a single printed line once the shared LoadBudget runs
 * out. Small writers build files that are heavy in one respect each: fragment objects, names,
 * region visibility or vertices. Each file is loaded first under the default limit and then under
 * a smaller one. A last test checks the run bound on which visibility claims rest.
 */
#include "WldTestSupport.h"

#include "core/stream/LoadBudget.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "core/wld/fragments/RegionFragment.h"
#include "core/wld/fragments/RegionVisibility.h"
#include "tools/assetkit/WldBody.h"
#include "tools/assetkit/WldWriter.h"

#include <algorithm>

namespace {

// Regions that each see every other region of the first 60,000: 30,000 coded bytes, each
// starting a run of its own, kept in 120,000 bytes.
QByteArray everyOther(int regions)
{
    WldWriter writer;
    for (int i = 0; i < regions; ++i) {
        WldBody body(&writer);
        body.u32(RegionFragment::BYTE_CODED_VISIBILITY).noRef();
        for (int param = 0; param < 7; ++param)
            body.u32(0);
        // The 30000 is the length of the coded list and must match the number of bytes written by
        // the loop below.
        body.u32(1).u16(30000);
        for (int b = 0; b < 30000; ++b)
            body.u8(0x89);
        writer.addFragment(RegionFragment::KIND, QString(), body);
    }
    return writer.toByteArray();
}

QByteArray plainFragments(int count)
{
    WldWriter writer;
    for (int i = 0; i < count; ++i)
        writer.addFragment(0x08, QString(), QByteArray());
    return writer.toByteArray();
}

QByteArray namedFragment(int nameLength)
{
    WldWriter writer;
    writer.addFragment(0x08, QString(nameLength, 'N'), QByteArray());
    return writer.toByteArray();
}

// A mesh definition with 1000 vertices and nothing else.
QByteArray mesh()
{
    WldWriter writer;
    WldBody body(&writer);
    body.u32(0).noRef().noRef().noRef().noRef();
    for (int i = 0; i < 3 + 3 + 1 + 6; ++i)
        body.u32(0);
    body.u16(1000);
    for (int i = 0; i < 9; ++i)
        body.u16(0);
    for (int i = 0; i < 3000; ++i)
        body.i16(qint16(i));
    writer.addFragment(MeshDefFragment::KIND, QStringLiteral("M_DMSPRITEDEF"), body);
    return writer.toByteArray();
}

// The budget is one instance for the whole process, so each test starts with nothing in use and
// puts the default limit back. Otherwise a small limit set here would make loads in later tests
// fail.
class WLDBudgetTest : public testing::Test
{
public:
    void SetUp() override { LoadBudget::instance().reset(); }
    void TearDown() override
    {
        LoadBudget::instance().setLimit(LoadBudget::DEFAULT_LIMIT);
        LoadBudget::instance().reset();
    }
};

TEST_F(WLDBudgetTest, AFileAskingForMoreThanIsLeftFailsWithOneLine)
{
    // Each limit lies just where the named claim no longer fits. 20000 bytes leave 20 for each of
    // 1000 fragments. The second region would bring visibility to 2 * 120000 = 240000 bytes, past
    // 200000, while the first fits. The mesh has 1000 vertices of three 16-bit values, 6000 bytes
    // against 5000.
    const struct
    {
        const char *what;
        QByteArray bytes;
        quint64 limit;
        const char *line;
    } cases[] = {
        {"the fragment objects", plainFragments(1000), 20000, "1000 fragments asks for"},
        {"the string table", namedFragment(5000), 4000, "the string table asks for 5002 bytes"},
        {"the visibility of the second region", everyOther(4), 200000,
         "fragment 1 (RegionFragment) asks for 120000 bytes of region visibility"},
        {"a mesh's vertices", mesh(), 5000,
         "fragment 0 (MeshDefFragment) asks for 6000 bytes of fragment lists"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LoadBudget::instance().reset();
        LoadBudget::instance().setLimit(LoadBudget::DEFAULT_LIMIT);
        // Shows that the file itself loads, so the failure below can only come from the smaller
        // limit.
        EXPECT_TRUE(loadWld(c.bytes).wld) << "within the default limit";

        // Starts from zero again, so that claims of the first load do not count against the
        // smaller limit.
        LoadBudget::instance().reset();
        LoadBudget::instance().setLimit(c.limit);
        const LoadResult loaded = loadWld(c.bytes);
        EXPECT_FALSE(loaded.wld);
        EXPECT_NE(loaded.printed.find(c.line), std::string::npos) << loaded.printed;
        // The failure must be reported once, not again by each caller it passes through.
        EXPECT_EQ(std::count(loaded.printed.begin(), loaded.printed.end(), '\n'), 1)
            << loaded.printed;
    }
}

// The budget is claimed for runBound runs before a list is decoded.
TEST_F(WLDBudgetTest, AListNeverDecodesToMoreRunsThanItsBound)
{
    // Lengths are given explicitly because some lists contain zero bytes, at which a plain C
    // string would end.
    const QByteArray lists[] = {
        QByteArray("\x02\xC3", 2),         QByteArray("\x4A", 1),
        QByteArray("\x91\xC1", 2),         QByteArray("\xFF\x02\x00", 3),
        QByteArray("\x3F\x00\x01\xC1", 4), QByteArray("\xFF\xFF\xFF", 3),
        QByteArray("\xFF\x10", 2),         QByteArray(300, char(0x89)),
        QByteArray(300, char(0x49)),
    };
    for (const QByteArray &coded : lists) {
        SCOPED_TRACE(coded.left(8).toHex().toStdString());
        RegionVisibility visibility;
        visibility.appendCoded(coded);
        // The bound may be too high but never too low: a list with more runs than claimed would
        // use memory that the budget never counted.
        EXPECT_LE(unsigned(visibility.runs().size()), RegionVisibility::runBound(coded));
    }
}

} // namespace
