#ifndef TARVANE_CORE_CATALOGUE_RACEINFO_H
#define TARVANE_CORE_CATALOGUE_RACEINFO_H

#include <QString>

typedef unsigned int RaceID;
// 0 male, 1 female.
typedef unsigned int GenderID;

// One row of the built-in race catalogue. The texts point into the catalogue's
// static data, so copies are cheap and stay valid for the life of the library;
// a null pointer marks an absent text.
struct RaceInfo
{
    RaceID raceID = 0;
    // Words joined by "_".
    const char *name = nullptr;
    // Three-letter codes of the character models.
    const char *maleModel = nullptr;
    const char *femaleModel = nullptr;
    // Codes of the models whose skeletons provide the animations.
    const char *maleAnimBase = nullptr;
    const char *femaleAnimBase = nullptr;

    // Copies the catalogue row of the race; false, leaving this unchanged, when unknown.
    bool findByID(RaceID id);
    void clear();
    // "Male" or "Female", only for races with both a male and a female model.
    QString genderName(GenderID gender) const;
};

#endif
