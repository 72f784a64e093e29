/*
 * Checks the race table and the record filled from it. The first test goes through the table row
 * by row and pins down its order, ID range and totals. The others use findByID(), which copies a
 * row into a RaceInfo and reports whether the ID exists.
 */
#include "core/catalogue/RaceInfo.h"
#include "core/catalogue/CharacterInfo.h"
#include "core/catalogue/RaceCatalogue.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// Writes a null text as "-", so that a whole row compares as one string and an absent text differs
// from an empty one.
QByteArray text(const char *value)
{
    return value ? QByteArray(value) : QByteArray("-");
}

} // namespace

TEST(RaceCatalogueTest, RowsAndTheirModelCounts)
{
    ASSERT_EQ(RaceCatalogue::count(), 369);
    int bothModels = 0;
    int maleBases = 0;
    int femaleBases = 0;
    for (int i = 0; i < RaceCatalogue::count(); i++) {
        SCOPED_TRACE(i);
        const RaceInfo *race = RaceCatalogue::row(i);
        ASSERT_NE(race, nullptr);
        ASSERT_NE(race->name, nullptr);
        // ids() runs parallel to the rows; a shift between them would pair an ID with another
        // race's data.
        EXPECT_EQ(RaceCatalogue::ids()[i], race->raceID);
        EXPECT_GE(race->raceID, 1u);
        EXPECT_LE(race->raceID, 384u);
        if (i > 0) {
            // Strictly ascending order rules out duplicate IDs and allows a search by halving.
            EXPECT_GT(race->raceID, RaceCatalogue::row(i - 1)->raceID);
        }
        // The condition adds 1 only when both pointers are non-null.
        bothModels += race->maleModel && race->femaleModel;
        maleBases += race->maleAnimBase != nullptr;
        femaleBases += race->femaleAnimBase != nullptr;
    }
    EXPECT_EQ(bothModels, 33);
    EXPECT_EQ(maleBases, 52);
    EXPECT_EQ(femaleBases, 26);
    EXPECT_EQ(RaceCatalogue::row(-1), nullptr);
    // Valid rows are 0 to 368, so this is the first index past the end.
    EXPECT_EQ(RaceCatalogue::row(369), nullptr);
}

TEST(RaceInfoTest, FindByIDCopiesTheRow)
{
    struct Case
    {
        RaceID id;
        const char *row;
    };
    // Name, models and bases, "-" for an absent text.
    const Case cases[] = {
        {1, "Human HUM HUF ELM ELF"}, {12, "Gnome GNM GNF DWN DWF"}, {13, "Aviak AVI - - -"},
        {23, "Kerra CPM CPF - CPM"},  {25, "Fairy - FAF - -"},       {24, "Fish - - - -"},
        {73, "Launch LAUNCH - - -"},  {330, "Froglok FRG - FRO -"},  {384, "Jokester - - - -"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        RaceInfo race;
        ASSERT_TRUE(race.findByID(c.id));
        EXPECT_EQ(race.raceID, c.id);
        const QByteArray row = text(race.name) + ' ' + text(race.maleModel) + ' ' +
                               text(race.femaleModel) + ' ' + text(race.maleAnimBase) + ' ' +
                               text(race.femaleAnimBase);
        EXPECT_EQ(row, c.row);
    }
}

TEST(RaceInfoTest, UnknownIDsLeaveTheRecord)
{
    // 65537 would wrap onto race 1 if the ID were narrowed to 16 bits.
    for (RaceID id : {0u, 30u, 256u, 385u, 65537u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        RaceInfo race;
        // The record is filled first, so that a failed lookup can be seen to keep the old race
        // instead of clearing it.
        ASSERT_TRUE(race.findByID(2));
        EXPECT_FALSE(race.findByID(id));
        EXPECT_EQ(race.raceID, 2u);
        EXPECT_STREQ(race.name, "Barbarian");
    }
}

TEST(RaceInfoTest, GenderNameOnlyForRacesWithBothModels)
{
    struct Case
    {
        RaceID race;
        GenderID gender;
        const char *name;
    };
    // Race 1 has both models, 13 only a male one, 25 only a female one and 24 none. One model is
    // not enough, so 13 and 25 give an empty name even for the gender they have, as does gender 2
    // for race 1.
    const Case cases[] = {
        {1, 0, "Male"}, {1, 1, "Female"}, {1, 2, ""},  {13, 0, ""},
        {13, 1, ""},    {25, 1, ""},      {24, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.race << "/" << c.gender);
        RaceInfo race;
        ASSERT_TRUE(race.findByID(c.race));
        EXPECT_EQ(race.genderName(c.gender), c.name);
    }
}

TEST(RaceInfoTest, ClearEmptiesEveryField)
{
    RaceInfo race;
    ASSERT_TRUE(race.findByID(1));
    race.clear();
    EXPECT_EQ(race.raceID, 0u);
    EXPECT_EQ(race.name, nullptr);
    EXPECT_EQ(race.maleModel, nullptr);
    EXPECT_EQ(race.femaleModel, nullptr);
    EXPECT_EQ(race.maleAnimBase, nullptr);
    EXPECT_EQ(race.femaleAnimBase, nullptr);
    // With both model pointers cleared, gender 0 has no name any more, though race 1 gave "Male".
    EXPECT_TRUE(race.genderName(0).isNull());
}
