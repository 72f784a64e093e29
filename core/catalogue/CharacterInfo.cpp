/*
 * Turns numeric class, race and animation IDs into display text, and animation codes into short
 * descriptions. Classes and animations come from fixed tables in this file, while races are looked
 * up in the race catalogue. Unknown classes and races give "Unknown", but unknown animations and
 * codes give a null string, so callers can tell that there is no name.
 */
#include "core/catalogue/CharacterInfo.h"

#include "core/catalogue/RaceCatalogue.h"

namespace {

// The order is the class ID minus one: ID 1 is "Warrior" and ID 16 is "Berserker". Inserting a
// name shifts all those after it.
const char *const classNames[] = {"Warrior",      "Cleric",    "Paladin",     "Ranger",
                                  "Shadowknight", "Druid",     "Monk",        "Bard",
                                  "Rogue",        "Shaman",    "Necromancer", "Wizard",
                                  "Magician",     "Enchanter", "Beastlord",   "Berserker"};

// Indexed directly by the animation number, so the order must be kept: 0 is "POS" and 2 is "P01".
const char *const animationCodes[CharacterInfo::ANIMATION_COUNT] = {
    "POS", "O00", "P01", "P02", "P03", "P04", "P05", "P06", "L01", "L02", "L03",
    "L04", "L05", "L06", "L07", "L08", "L09", "C01", "C02", "C03", "C04", "C05",
    "C06", "C07", "C08", "C09", "C10", "C11", "D01", "D02", "D03", "D05", "T02",
    "T03", "T04", "T05", "T06", "T07", "T08", "T09", "S01", "S02", "S03", "S04"};

struct AnimationMeaning
{
    const char *code;
    const char *meaning;
};

// The codes whose use is settled among character files; others stay unnamed.
const AnimationMeaning animationMeanings[] = {
    {"POS", "rest pose"},
    {"P01", "stand"},
    {"P02", "sit"},
    {"P05", "kneel"},
    {"L01", "walk"},
    {"L02", "run"},
    {"L03", "sprint"},
    {"L04", "jump"},
    {"L05", "fall"},
    {"L06", "crouch walk"},
    {"L07", "climb"},
    {"L08", "crouch"},
    {"L09", "swim"},
    {"C01", "kick"},
    {"C02", "pierce"},
    {"C03", "two-handed slash"},
    {"C04", "two-handed blunt"},
    {"C05", "throw"},
    {"C06", "off-hand attack"},
    {"C07", "bash"},
    {"C08", "punch"},
    {"C09", "shoot a bow"},
    {"C10", "swimming attack"},
    {"C11", "round kick"},
    {"D01", "hit"},
    {"D02", "hit hard"},
    {"D04", "drown"},
    {"D05", "die"},
    {"S01", "cheer"},
    {"S02", "mourn"},
    {"S03", "wave"},
};

// Taken from the table, so the range check in className follows when a name is appended.
const unsigned int classCount = sizeof(classNames) / sizeof(classNames[0]);

} // namespace

QString CharacterInfo::className(ClassID classID)
{
    // Class IDs start at 1.
    if (classID < 1 || classID > classCount)
        return QStringLiteral("Unknown");
    return QString::fromLatin1(classNames[classID - 1]);
}

QString CharacterInfo::raceName(RaceID race)
{
    const RaceInfo *row = RaceCatalogue::find(race);
    if (!row)
        return QStringLiteral("Unknown");
    // The replacement works on a fresh string, so the catalogue's own name keeps its underscores.
    return QString::fromLatin1(row->name).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString CharacterInfo::findAnimationName(CharacterAnimation animation)
{
    if (animation >= ANIMATION_COUNT)
        return QString();
    return QString::fromLatin1(animationCodes[animation]);
}

QString CharacterInfo::animationMeaning(const QString &code)
{
    // The whole code must match, including case: "L01" gives "walk", while "l01" or a full track
    // name that starts with "L01" gives nothing.
    for (const AnimationMeaning &entry : animationMeanings) {
        if (code == QLatin1String(entry.code))
            return QString::fromLatin1(entry.meaning);
    }
    return QString();
}
