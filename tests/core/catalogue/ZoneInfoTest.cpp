/*
 * Checks the zone table and the record that is filled from it. The catalogue tests walk the rows
 * by index and compare IDs, names and rendering values, and the record tests look rows up by ID,
 * index and name. Helpers hold the two states that several tests compare against: the record of
 * the first row and the rendering values of a cleared one. Expectations are literal rows and
 * indexes, so adding, removing or reordering rows means updating the numbers here.
 */
#include "core/catalogue/ZoneInfo.h"
#include "core/catalogue/ZoneCatalogue.h"

#include <QVector>

#include <gtest/gtest.h>

namespace {

void expectVec3(const vec3 &v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

void expectVec4(const vec4 &v, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

// Covers what clear() sets apart from the ID and the names, which callers check themselves. The
// same values are expected of the catalogue rows without a full description, so changing a default
// affects both tests.
void expectClearedRendering(const ZoneInfo &zone)
{
    EXPECT_EQ(zone.reserved, 0);
    EXPECT_EQ(zone.skyType, 0u);
    EXPECT_EQ(zone.zoneType, 0u);
    expectVec3(zone.safePosition, 0, 0, 0);
    EXPECT_FLOAT_EQ(zone.minimumZ, -1000.0f);
    EXPECT_FLOAT_EQ(zone.clipNear, 450.0f);
    EXPECT_FLOAT_EQ(zone.clipFar, 450.0f);
    EXPECT_FLOAT_EQ(zone.fogStart, 450.0f);
    EXPECT_FLOAT_EQ(zone.fogEnd, 450.0f);
    expectVec4(zone.fogColor, 0.4f, 0.4f, 0.6f, 0.1f);
    EXPECT_FLOAT_EQ(zone.fogDensity, 0.0f);
}

// A filled record, to show that failed lookups leave it alone.
ZoneInfo southQeynos()
{
    ZoneInfo zone;
    // EXPECT rather than ASSERT, because a fatal googletest assertion returns without a value and
    // cannot be used in a function that returns a record.
    EXPECT_TRUE(zone.findByID(1));
    return zone;
}

// Looks at the ID, both names and the position, so a failed lookup that changed just some of them
// is noticed too.
void expectSouthQeynos(const ZoneInfo &zone)
{
    EXPECT_EQ(zone.zoneID, 1);
    EXPECT_EQ(zone.shortName, "qeynos");
    EXPECT_EQ(zone.longName, "South Qeynos");
    expectVec3(zone.safePosition, 10, 0, 5);
}

} // namespace

// Neighbours may be equal, which is why the order check is greater-or-equal. Only the two listed
// pairs may share an ID, so a new duplicate fails even though the order still holds.
TEST(ZoneCatalogueTest, RowsAreInIDOrderWithTwoDuplicatedIDs)
{
    ASSERT_EQ(ZoneInfo::totalZones(), 483);
    ASSERT_EQ(ZoneCatalogue::count(), 483);
    const unsigned short *ids = ZoneCatalogue::ids();
    QVector<int> duplicateIndexes;
    for (int i = 0; i < ZoneCatalogue::count(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ids[i], ZoneCatalogue::row(i)->zoneID);
        EXPECT_GE(ids[i], 1);
        EXPECT_LE(ids[i], 999);
        if (i > 0) {
            EXPECT_GE(ids[i], ids[i - 1]);
            // Records the first row of an equal pair: rows 23 and 24 both hold ID 25, so 23 is
            // added when i is 24.
            if (ids[i] == ids[i - 1])
                duplicateIndexes.append(i - 1);
        }
    }
    EXPECT_EQ(duplicateIndexes, QVector<int>({23, 129}));
    // Valid indexes run from 0 to 482, and one step past either end gives null.
    EXPECT_EQ(ZoneCatalogue::row(-1), nullptr);
    EXPECT_EQ(ZoneCatalogue::row(483), nullptr);
}

TEST(ZoneCatalogueTest, RowsAroundTheGapsOfTheIDRange)
{
    struct Case
    {
        int index;
        unsigned short id;
        const char *shortName;
    };
    // Index and ID drift apart at gaps and duplicates. ID 7 is missing, so index 6 holds 8. The
    // second row for ID 25 takes one step back, so index 97 holds 98. Then 99 is missing, and
    // index 98 holds 100.
    const Case cases[] = {
        {0, 1, "qeynos"},          {6, 8, "freportn"},         {97, 98, "erudsxing"},
        {98, 100, "stonebrunt"},   {126, 129, "thurgadinb"},   {127, 130, "erudsxing2"},
        {128, 150, "shadowhaven"}, {133, 154, "acrylia"},      {445, 495, "dragoncrypt"},
        {446, 700, "feerrott2"},   {479, 760, "chapterhouse"}, {480, 996, "arttest"},
        {481, 998, "fhalls"},      {482, 999, "apprentice"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shortName);
        ZoneInfo zone;
        ASSERT_TRUE(zone.findByIndex(c.index));
        EXPECT_EQ(zone.zoneID, c.id);
        EXPECT_EQ(zone.shortName, c.shortName);
    }
}

// Rows 23 and 24, like 129 and 130, share ID and names but differ in their values. The lookup goes
// by index because a lookup by ID would not reach the second row of a pair.
TEST(ZoneCatalogueTest, FullyDescribedRowsCarryTheirValues)
{
    struct Case
    {
        int index;
        unsigned short id;
        const char *shortName;
        const char *longName;
        unsigned int sky;
        // Safe x, y, z; minimum z; clip near, far; fog start, end; fog colour; density.
        float values[13];
    };
    // clang-format off
    const Case cases[] = {
        {0, 1, "qeynos", "South Qeynos", 1,
         {10, 0, 5, -320, 50, 1200, 100, 1200, 0.7843f, 0.7843f, 0.8235f, 1, 0.33f}},
        {1, 2, "qeynos2", "North Qeynos", 1,
         {428, -74, 3, -404, 50, 1200, 100, 1200, 0.7843f, 0.7843f, 0.8627f, 1, 0.33f}},
        {23, 25, "nektulos", "The Nektulos Forest", 1,
         {-911, 235, 24, -189, 50, 1500, 10, 1500, 0.3137f, 0.3529f, 0.2745f, 1, 0.33f}},
        {24, 25, "nektulos", "The Nektulos Forest", 0,
         {-1201, -259, -5, -189, 200, 500, 10, 400, 0.3137f, 0.3529f, 0.2745f, 1, 0.1f}},
        {33, 34, "nro", "Northern Desert of Ro", 2,
         {3537.9f, 299.12f, -24.5f, -101, 600, 1400, 10, 800, 0.9804f, 0.9804f, 0.7059f, 1, 0.1f}},
        {129, 151, "bazaar", "The Bazaar", 0,
         {-250, -71, 33, -200, 50, 1400, 200, 1400, 0.1961f, 0.1961f, 0.1961f, 1, 0.33f}},
        {130, 151, "bazaar", "The Bazaar", 0,
         {-821, 140, 5, -200, 100, 400, 200, 400, 0.1961f, 0.1961f, 0.1961f, 1, 0}},
        {170, 202, "poknowledge", "The Plane of Knowledge", 1,
         {-148, -285, -159, -5000, 50, 2000, 400, 2000, 0.1961f, 0.1961f, 0.6078f, 1, 0.33f}},
        {443, 493, "weddingchapel", "Wedding Chapel", 255,
         {0, -87, 0, -60, 50, 1200, 0, 0, 0, 0, 0, 1, 0.33f}},
        {482, 999, "apprentice", "Designer Apprentice", 1,
         {0, 0, 0, 0, 450, 450, 450, 450, 0, 0, 0, 1, 0.1f}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        ZoneInfo zone;
        ASSERT_TRUE(zone.findByIndex(c.index));
        EXPECT_EQ(zone.zoneID, c.id);
        EXPECT_EQ(zone.reserved, 0);
        EXPECT_EQ(zone.shortName, c.shortName);
        EXPECT_EQ(zone.longName, c.longName);
        EXPECT_EQ(zone.skyType, c.sky);
        EXPECT_EQ(zone.zoneType, 0u);
        const float *v = c.values;
        expectVec3(zone.safePosition, v[0], v[1], v[2]);
        EXPECT_FLOAT_EQ(zone.minimumZ, v[3]);
        EXPECT_FLOAT_EQ(zone.clipNear, v[4]);
        EXPECT_FLOAT_EQ(zone.clipFar, v[5]);
        EXPECT_FLOAT_EQ(zone.fogStart, v[6]);
        EXPECT_FLOAT_EQ(zone.fogEnd, v[7]);
        expectVec4(zone.fogColor, v[8], v[9], v[10], v[11]);
        EXPECT_FLOAT_EQ(zone.fogDensity, v[12]);
    }
}

TEST(ZoneCatalogueTest, OtherRowsGetAReadableNameAndTheClearedRenderingValues)
{
    struct Case
    {
        unsigned short id;
        const char *shortName;
        const char *longName;
    };
    // The long name is the short one with a capital first letter and a space before the digit at
    // its end. A digit further in stays as it is, so qey2hh1 becomes Qey2hh 1.
    const Case cases[] = {
        {13, "northkarana", "Northkarana"},
        {12, "qey2hh1", "Qey2hh 1"},
        {701, "thulehouse1", "Thulehouse 1"},
        {130, "erudsxing2", "Erudsxing 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shortName);
        ZoneInfo zone;
        ASSERT_TRUE(zone.findByID(c.id));
        EXPECT_EQ(zone.shortName, c.shortName);
        EXPECT_EQ(zone.longName, c.longName);
        expectClearedRendering(zone);
    }
}

TEST(ZoneInfoTest, FindByIDFindsTheFirstRowOfADuplicatedID)
{
    struct Case
    {
        unsigned short id;
        int index;
        unsigned int sky;
        float safeX;
    };
    // IDs 25 and 151 have two rows and must give the lower index; 1 and 999 are the ends of the
    // table. Both rows of 151 have sky 0, so there the safe x tells them apart: -250 in row 129,
    // -821 in row 130.
    const Case cases[] = {{25, 23, 1, -911}, {151, 129, 0, -250}, {1, 0, 1, 10}, {999, 482, 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        ZoneInfo zone;
        // No row has this index, so the check below proves that the lookup wrote it.
        int index = 1234;
        ASSERT_TRUE(zone.findByID(c.id, &index));
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(zone.zoneID, c.id);
        EXPECT_EQ(zone.skyType, c.sky);
        EXPECT_FLOAT_EQ(zone.safePosition.x, c.safeX);
    }
    // The second row of a pair can still be reached by its index.
    ZoneInfo second;
    ASSERT_TRUE(second.findByIndex(24));
    EXPECT_EQ(second.shortName, "nektulos");
    expectVec3(second.safePosition, -1201, -259, -5);
}

TEST(ZoneInfoTest, FailedLookupsReportMinusOneAndLeaveTheRecord)
{
    // Below the lowest ID, in a gap, just past the highest ID, and the largest unsigned short.
    for (unsigned short id : {0, 7, 1000, 65535}) {
        SCOPED_TRACE(id);
        ZoneInfo zone = southQeynos();
        int index = 1234;
        EXPECT_FALSE(zone.findByID(id, &index));
        EXPECT_EQ(index, -1);
        expectSouthQeynos(zone);
        // The index pointer is optional, and a miss without it must leave the record alone as
        // well.
        EXPECT_FALSE(zone.findByID(id));
        expectSouthQeynos(zone);
    }
    for (int index : {-1, 483, 100000}) {
        SCOPED_TRACE(index);
        ZoneInfo zone = southQeynos();
        EXPECT_FALSE(zone.findByIndex(index));
        expectSouthQeynos(zone);
    }
}

TEST(ZoneInfoTest, FindByNameIsExactAndFindsTheFirstRow)
{
    // The same record is used twice, so the second lookup has to replace the values of the first.
    ZoneInfo zone;
    ASSERT_TRUE(zone.findByName("qeynos"));
    expectSouthQeynos(zone);
    ASSERT_TRUE(zone.findByName("nektulos"));
    EXPECT_EQ(zone.skyType, 1u);
    EXPECT_FLOAT_EQ(zone.safePosition.x, -911);

    // A different case, a trailing space, a mere prefix and the empty name must all miss.
    for (const char *name : {"Qeynos", "qeynos ", "qeyno", ""}) {
        SCOPED_TRACE(name);
        ZoneInfo unchanged = southQeynos();
        EXPECT_FALSE(unchanged.findByName(name));
        expectSouthQeynos(unchanged);
    }
}

TEST(ZoneInfoTest, NewAndClearedRecords)
{
    // A new record differs from a cleared one: its fog colour is all zero, while clear() sets 0.4,
    // 0.4, 0.6, 0.1.
    const ZoneInfo fresh;
    EXPECT_EQ(fresh.zoneID, 0);
    EXPECT_TRUE(fresh.shortName.isEmpty());
    EXPECT_TRUE(fresh.longName.isEmpty());
    expectVec3(fresh.safePosition, 0, 0, 0);
    expectVec4(fresh.fogColor, 0, 0, 0, 0);

    ZoneInfo zone = southQeynos();
    // The row has zero in both fields, so without these assignments the test could not tell
    // whether clear() resets them.
    zone.reserved = 7;
    zone.zoneType = 3;
    zone.clear();
    EXPECT_EQ(zone.zoneID, 0);
    EXPECT_TRUE(zone.shortName.isEmpty());
    EXPECT_TRUE(zone.longName.isEmpty());
    expectClearedRendering(zone);
}
