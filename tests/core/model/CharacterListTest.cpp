/*
 * Checks the character table as a Qt model: its cells, how a zone ID becomes text, and how a
 * current character is picked by name. Records come from one helper that varies just name and
 * zone, so the other cells stay constant. The current-character test takes one list from empty
 * through filled to cleared, and each step relies on the state the step before left behind.
 */
#include "ModelChecker.h"

#include "core/model/CharacterList.h"

#include <gtest/gtest.h>

namespace {

CharacterInfo character(const QString &name, unsigned int zone = 1)
{
    CharacterInfo info;
    info.name = name;
    // The display test expects class 12 to read "Wizard" and race 4 "Wood Elf", so these values
    // and its table must change together.
    info.classID = 12;
    info.race = 4;
    info.level = 35;
    info.zone = zone;
    return info;
}

} // namespace

TEST(CharacterListTest, PassesTheModelTesterWhileFilledAndCleared)
{
    CharacterList list;
    // Declared after the list, so it is destroyed first and its tester does not outlive the model.
    ModelChecker checker(&list);
    list.append(character("Ayla"));
    list.append(character("Bram"));
    list.clear();
    list.append(character("Cid"));
    EXPECT_TRUE(checker.failures().isEmpty()) << checker.failures().join("\n").toStdString();
}

TEST(CharacterListTest, CellsForDisplayAndToolTip)
{
    CharacterList list;
    list.append(character("Ayla", 202));
    ASSERT_EQ(list.columnCount(), 5);
    struct Case
    {
        int column;
        QVariant value;
    };
    const Case cases[] = {{0, QStringLiteral("Ayla")},
                          {1, QStringLiteral("Wizard")},
                          {2, QStringLiteral("Wood Elf")},
                          {3, 35},
                          {4, QStringLiteral("The Plane of Knowledge")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        const QModelIndex index = list.index(0, c.column);
        EXPECT_EQ(list.data(index, Qt::DisplayRole), c.value);
        EXPECT_EQ(list.data(index, Qt::ToolTipRole), c.value);
        EXPECT_FALSE(list.data(index, Qt::DecorationRole).isValid());
    }
}

TEST(CharacterListTest, ZonesTheCatalogueDoesNotKnow)
{
    struct Case
    {
        unsigned int zone;
        const char *text;
    };
    // 65537 would wrap onto zone 1 if the ID were narrowed to 16 bits.
    const Case cases[] = {{1000, "Zone #1000"},
                          {0, "Zone #0"},
                          {7, "Zone #7"},
                          {65537, "Zone #65537"},
                          {1, "South Qeynos"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        CharacterList list;
        list.append(character("Ayla", c.zone));
        EXPECT_EQ(list.data(list.index(0, 4)), c.text);
    }
}

TEST(CharacterListTest, SetCurrentNameMatchesExactlyTheFirstCharacter)
{
    CharacterList list;
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_EQ(list.current(), nullptr);
    list.append(character("Ayla"));
    list.append(character("Bram", 2));
    // The two Brams differ only in zone, so finding zone 2 below proves that the first match wins.
    list.append(character("Bram", 3));

    EXPECT_TRUE(list.setCurrentName("Bram"));
    EXPECT_EQ(list.currentIndex(), 1);
    ASSERT_NE(list.current(), nullptr);
    EXPECT_EQ(list.current()->zone, 2u);

    // Other case, a prefix, a trailing space and an empty name all miss, and a miss must leave the
    // earlier choice, index 1, in place.
    for (const char *name : {"bram", "BRAM", "Bra", "Bram ", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(list.setCurrentName(name));
        EXPECT_EQ(list.currentIndex(), 1);
    }

    // The index outlives the records: it stays 1 with no rows left, so current() has to check the
    // range and give null.
    list.clear();
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_EQ(list.current(), nullptr);
}
