/*
 * Checks the lookups of CharacterInfo: class and race names, animation codes and the meanings of
 * those codes. The tests run tables of cases and name the failing one through a scoped trace. For
 * classes and races, the static lookup and the member that reads the character's own field must
 * give the same name.
 */
#include "core/catalogue/CharacterInfo.h"

#include <gtest/gtest.h>

TEST(CharacterInfoTest, ClassNames)
{
    struct Case
    {
        ClassID id;
        const char *name;
    };
    // 1 and 16 are the ends of the named range, and 0 and 17 lie just outside it. The huge id must
    // give the fallback name too.
    const Case cases[] = {{0, "Unknown"},         {1, "Warrior"},    {5, "Shadowknight"},
                          {15, "Beastlord"},      {16, "Berserker"}, {17, "Unknown"},
                          {0xFFFFFFFF, "Unknown"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(CharacterInfo::className(c.id), c.name);
        CharacterInfo character;
        character.classID = c.id;
        EXPECT_EQ(character.className(), c.name);
    }
}

TEST(CharacterInfoTest, RaceNamesHaveSpacesBetweenWords)
{
    struct Case
    {
        RaceID id;
        const char *name;
    };
    // 65540 is 0x10004, so an id cut to 16 bits would become 4 and wrongly read as Wood Elf. 30 is
    // a gap between named ids.
    const Case cases[] = {{4, "Wood Elf"}, {1, "Human"},   {195, "Black and White Dragons"},
                          {30, "Unknown"}, {0, "Unknown"}, {65540, "Unknown"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(CharacterInfo::raceName(c.id), c.name);
        CharacterInfo character;
        character.race = c.id;
        EXPECT_EQ(character.raceName(), c.name);
    }
}

TEST(CharacterInfoTest, AnimationCodes)
{
    struct Case
    {
        CharacterAnimation animation;
        const char *code;
    };
    const Case cases[] = {{0, "POS"},  {1, "O00"},  {11, "L04"}, {27, "C11"},
                          {31, "D05"}, {32, "T02"}, {43, "S04"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.animation);
        EXPECT_EQ(CharacterInfo::findAnimationName(c.animation), c.code);
    }
    // 43 is the last animation with a code. From 44 on the result is a null string, not a fallback
    // text.
    for (CharacterAnimation beyond : {44u, 45u, 0xFFFFFFFFu})
        EXPECT_TRUE(CharacterInfo::findAnimationName(beyond).isNull()) << beyond;
    // Runs over the whole range, so an empty or misspelt entry that the cases above do not name
    // still shows by its length.
    for (CharacterAnimation a = 0; a < CharacterInfo::ANIMATION_COUNT; a++)
        EXPECT_EQ(CharacterInfo::findAnimationName(a).size(), 3) << a;
}

TEST(CharacterInfoTest, AnimationMeanings)
{
    const struct
    {
        const char *code;
        const char *meaning;
    } cases[] = {{"POS", "rest pose"},
                 {"P01", "stand"},
                 {"L01", "walk"},
                 {"L02", "run"},
                 {"L04", "jump"},
                 {"D05", "die"},
                 {"D04", "drown"},
                 // Unsettled, not a code, or not in the case of the files.
                 {"T02", ""},
                 {"XYZ", ""},
                 {"", ""},
                 {"l01", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CharacterInfo::animationMeaning(c.code), QString(c.meaning));
    }
    // The animations the characters play by themselves are all named.
    for (CharacterAnimation a : {0u, 2u, 3u, 6u, 8u, 9u, 10u, 11u, 13u, 19u, 21u, 31u})
        EXPECT_FALSE(CharacterInfo::animationMeaning(CharacterInfo::findAnimationName(a)).isEmpty())
            << a;
}
