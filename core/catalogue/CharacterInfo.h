#ifndef TARVANE_CORE_CATALOGUE_CHARACTERINFO_H
#define TARVANE_CORE_CATALOGUE_CHARACTERINFO_H

#include "core/catalogue/RaceInfo.h"

#include <QString>

typedef unsigned int ClassID;
// Index of a character animation, 0 to CharacterInfo::ANIMATION_COUNT - 1.
typedef unsigned int CharacterAnimation;

// One character of the account's character list.
struct CharacterInfo
{
    static constexpr unsigned int ANIMATION_COUNT = 44;

    QString name;
    unsigned int raw420[9] = {};
    unsigned int raw40[9] = {};
    unsigned int raw912 = 0;
    unsigned int raw780 = 0;
    // Zone ID.
    unsigned int zone = 0;
    RaceID race = 0;
    ClassID classID = 0;
    unsigned int raw1664 = 0;
    // 0 marks an empty slot.
    unsigned char level = 0;
    unsigned char raw832 = 0;
    unsigned char raw410 = 0;
    unsigned char raw892 = 0;
    unsigned char raw1014 = 0;
    unsigned char raw952 = 0;
    unsigned char raw400 = 0;
    unsigned char raw1674 = 0;
    unsigned char raw1684 = 0;
    bool flag872 = false;
    bool flag882 = false;

    // "Unknown" for a value outside the class table.
    static QString className(ClassID classID);
    QString className() const { return className(classID); }
    // The race's name with spaces between its words; "Unknown" for a race outside the catalogue.
    static QString raceName(RaceID race);
    QString raceName() const { return raceName(race); }
    // The three-letter code that names the animation in character files; no text
    // from ANIMATION_COUNT on.
    static QString findAnimationName(CharacterAnimation animation);
    // What an animation of that code shows ("walk" for L01), in lower case; no text for a
    // code whose meaning is not known.
    static QString animationMeaning(const QString &code);
};

#endif
