/*
 * Checks the small data records and the binary search over sorted keys. A server's status number
 * maps to a text and a colour, new records must start with defined values, and binarySearch()
 * returns an index or -1.
 */
#include "core/catalogue/BinarySearch.h"
#include "core/catalogue/CharacterInfo.h"
#include "core/catalogue/ObjectInfo.h"
#include "core/catalogue/ServerInfo.h"
#include "core/catalogue/SpawnInfo.h"
#include "core/catalogue/ZonePoint.h"

#include <gtest/gtest.h>

TEST(ServerInfoTest, StatusTextAndColor)
{
    struct Case
    {
        int status;
        const char *text;
        Qt::GlobalColor color;
    };
    // Only 1 and 2 have a meaning of their own; their neighbours 0 and 3 and a negative number
    // fall back to "Unknown" in black.
    const Case cases[] = {{1, "Down", Qt::red},
                          {2, "Up", Qt::green},
                          {0, "Unknown", Qt::black},
                          {3, "Unknown", Qt::black},
                          {-1, "Unknown", Qt::black}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        ServerInfo server;
        server.status = c.status;
        EXPECT_EQ(server.statusText(), c.text);
        EXPECT_EQ(server.statusColor(), QColor(c.color));
    }
}

// Decoders fill only what the wire carries, so the rest must start out as stated.
TEST(RecordsTest, NewRecordsStartZeroedExceptTheSpawnSpeeds)
{
    // The records here are const and never filled, so the values read come from their own
    // initializers.
    const SpawnInfo spawn;
    EXPECT_TRUE(spawn.name.isEmpty());
    EXPECT_EQ(spawn.spawnID, 0u);
    EXPECT_EQ(spawn.race, 0u);
    EXPECT_EQ(spawn.state.position.x, 0.0f);
    EXPECT_EQ(spawn.state.actorData.z, 0.0f);
    EXPECT_EQ(spawn.state.animation, 0);
    EXPECT_EQ(spawn.state.updateTag, 0);
    EXPECT_FLOAT_EQ(spawn.size, 1.0f);
    EXPECT_FLOAT_EQ(spawn.walkSpeed, 0.5f);
    EXPECT_FLOAT_EQ(spawn.runSpeed, 1.0f);
    for (int i = 0; i < SpawnInfo::EQUIPMENT_SLOTS; i++) {
        EXPECT_EQ(spawn.equipment[i], 0u);
        EXPECT_EQ(spawn.equipmentColors[i], 0u);
    }

    const CharacterInfo character;
    EXPECT_TRUE(character.name.isEmpty());
    EXPECT_EQ(character.level, 0);
    EXPECT_EQ(character.raw420[8], 0u);
    EXPECT_EQ(character.raw40[0], 0u);
    EXPECT_FALSE(character.flag872);

    const ObjectInfo object;
    EXPECT_TRUE(object.name.isEmpty());
    EXPECT_EQ(object.position.y, 0.0f);

    const ZonePoint point;
    EXPECT_EQ(point.x, 0.0f);
    EXPECT_EQ(point.zoneID, 0);
}

TEST(BinarySearchTest, FindsPresentKeysOnly)
{
    // The count limits the search to the front of the array: with a count of 1 only the 3 is seen
    // and 5 is not found, and with 0 nothing is.
    const unsigned short values[] = {3, 5, 5, 9, 200, 65535};
    struct Case
    {
        int count;
        unsigned short key;
        int index;
    };
    const Case cases[] = {{6, 3, 0},    {6, 9, 3},  {6, 65535, 5}, {6, 0, -1}, {6, 4, -1},
                          {6, 201, -1}, {0, 3, -1}, {1, 3, 0},     {1, 5, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << "/" << c.key);
        EXPECT_EQ(binarySearch(values, c.count, c.key), c.index);
    }
    // 5 is stored at indices 1 and 2, and either is a correct answer, so callers cannot count on
    // getting the first of several equal keys.
    const int five = binarySearch(values, 6, 5);
    EXPECT_TRUE(five == 1 || five == 2);
}
