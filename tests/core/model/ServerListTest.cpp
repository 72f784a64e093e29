/*
 * Checks the server table as a Qt model: its cells, the text and colour derived from a status
 * number, and the current server. The current server is remembered as a row number and not as a
 * record, which the last test shows by clearing the list and filling it again. A helper builds the
 * records from a name, a status and a player count.
 */
#include "ModelChecker.h"

#include "core/model/ServerList.h"

#include <QColor>

#include <gtest/gtest.h>

namespace {

ServerInfo server(const QString &name, int status, unsigned int players = 0)
{
    ServerInfo info;
    info.name = name;
    // The host is derived from the name, so the host column can be told apart from the name
    // column: "Up one" gives "Up one.example".
    info.host = name + QStringLiteral(".example");
    info.status = status;
    info.playerCount = players;
    return info;
}

} // namespace

TEST(ServerListTest, PassesTheModelTesterWhileFilledAndCleared)
{
    ServerList list;
    ModelChecker checker(&list);
    list.append(server("a", 1));
    list.append(server("b", 2));
    list.clear();
    list.append(server("c", 0));
    EXPECT_TRUE(checker.failures().isEmpty()) << checker.failures().join("\n").toStdString();
}

TEST(ServerListTest, CellsAndStatusColours)
{
    ServerList list;
    list.append(server("Down one", 1, 5));
    list.append(server("Up one", 2, 120));
    // Status 7 is neither 1 (down) nor 2 (up), so it takes the fallback of "Unknown" in black.
    list.append(server("Odd one", 7));
    ASSERT_EQ(list.columnCount(), 4);

    const QModelIndex up = list.index(1, 0);
    EXPECT_EQ(list.data(up), "Up one");
    EXPECT_EQ(list.data(list.index(1, 1)), "Up one.example");
    // Compared through toInt() so that the check does not depend on which integer type the variant
    // holds.
    EXPECT_EQ(list.data(list.index(1, 2)).toInt(), 120);
    EXPECT_EQ(list.data(list.index(1, 2), Qt::ToolTipRole).toInt(), 120);

    struct Case
    {
        int row;
        const char *status;
        Qt::GlobalColor color;
    };
    const Case cases[] = {{0, "Down", Qt::red}, {1, "Up", Qt::green}, {2, "Unknown", Qt::black}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(list.data(list.index(c.row, 3)), c.status);
        // The colour belongs to the whole row, so each of the four columns must report it, not
        // just the status column.
        for (int column = 0; column < 4; column++) {
            const QVariant color = list.data(list.index(c.row, column), Qt::ForegroundRole);
            EXPECT_EQ(color.value<QColor>(), QColor(c.color)) << column;
        }
        EXPECT_FALSE(list.data(list.index(c.row, 0), Qt::DecorationRole).isValid());
    }
}

TEST(ServerListTest, CurrentServerFollowsTheIndexAcrossAClear)
{
    ServerList list;
    EXPECT_EQ(list.currentServerIndex(), -1);
    EXPECT_EQ(list.currentServer(), nullptr);
    for (const char *name : {"a", "b", "c"})
        list.append(server(name, 2));
    list.setCurrentServerIndex(2);
    ASSERT_NE(list.currentServer(), nullptr);
    EXPECT_EQ(list.currentServer()->name, "c");

    list.clear();
    EXPECT_EQ(list.currentServerIndex(), 2);
    EXPECT_EQ(list.currentServer(), nullptr);
    // Index 2 is still set, but "d" and "e" fill only rows 0 and 1. The current server stays null
    // until "f" arrives in row 2.
    list.append(server("d", 2));
    list.append(server("e", 2));
    EXPECT_EQ(list.currentServer(), nullptr);
    list.append(server("f", 2));
    ASSERT_NE(list.currentServer(), nullptr);
    EXPECT_EQ(list.currentServer()->name, "f");

    // A negative index means no current server, even with three records present.
    list.setCurrentServerIndex(-5);
    EXPECT_EQ(list.currentServer(), nullptr);
}
