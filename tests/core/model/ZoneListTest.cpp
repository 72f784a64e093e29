/*
 * Checks the zone table as a Qt model: its cells, and the signals that tell views about added rows
 * and a cleared list. Records are either looked up in the zone catalogue by ID or blanked with
 * clear(), which covers both a known zone and an invalid one.
 */
#include "ModelChecker.h"

#include "core/model/ZoneList.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

ZoneInfo catalogueZone(unsigned short id)
{
    ZoneInfo zone;
    // An ID missing from the catalogue is reported as a test failure here, though the record is
    // still returned.
    EXPECT_TRUE(zone.findByID(id));
    return zone;
}

} // namespace

TEST(ZoneListTest, PassesTheModelTesterWhileFilledAndCleared)
{
    ZoneList list;
    ModelChecker checker(&list);
    ZoneInfo blank;
    blank.clear();
    list.append(blank);
    list.append(catalogueZone(1));
    list.append(catalogueZone(202));
    list.clear();
    list.append(catalogueZone(25));
    EXPECT_TRUE(checker.failures().isEmpty()) << checker.failures().join("\n").toStdString();
}

TEST(ZoneListTest, CellsForDisplayAndToolTip)
{
    ZoneList list;
    ZoneInfo blank;
    // A cleared record must show ID 0 and "<Invalid zone>", as the second row of the table
    // expects.
    blank.clear();
    list.append(catalogueZone(1));
    list.append(blank);
    ASSERT_EQ(list.rowCount(), 2);
    ASSERT_EQ(list.columnCount(), 4);

    struct Case
    {
        int row;
        int column;
        QVariant value;
    };
    const Case cases[] = {
        {0, 0, 1},
        {0, 1, QStringLiteral("qeynos")},
        {0, 2, QStringLiteral("South Qeynos")},
        {0, 3, QStringLiteral("South Qeynos (qeynos)")},
        {1, 0, 0},
        {1, 3, QStringLiteral("<Invalid zone>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        const QModelIndex index = list.index(c.row, c.column);
        EXPECT_EQ(list.data(index, Qt::DisplayRole), c.value);
        EXPECT_EQ(list.data(index, Qt::ToolTipRole), c.value);
        EXPECT_FALSE(list.data(index, Qt::DecorationRole).isValid());
        EXPECT_FALSE(list.data(index, Qt::ForegroundRole).isValid());
    }
}

TEST(ZoneListTest, AppendAnnouncesTheRowAndClearResets)
{
    ZoneList list;
    list.append(catalogueZone(1));
    // The spies start after the first append, so the next append is the only insertion counted.
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    list.append(catalogueZone(2));
    ASSERT_EQ(inserted.count(), 1);
    // The arguments of rowsInserted are parent, first row and last row. One record added behind
    // row 0 makes both rows 1.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 1);
    EXPECT_EQ(list.items().at(1).shortName, "qeynos2");

    list.clear();
    // Clearing is announced as one model reset, after which old indexes are no longer valid.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(list.size(), 0);
    EXPECT_FALSE(list.index(0, 0).isValid());
}
