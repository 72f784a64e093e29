#ifndef TARVANE_UI_CHARACTER_ACTORINFO_H
#define TARVANE_UI_CHARACTER_ACTORINFO_H

#include <QString>

class CharacterModel;
class CharacterPack;

// One entry of the character viewer's model list.
struct ActorInfo
{
    int race = 0;
    int gender = 0;
    // The model's name in its pack.
    QString name;
    QString displayName;
    // Neither is owned.
    CharacterModel *model = nullptr;
    CharacterPack *pack = nullptr;

    // Takes race and gender from the model and makes the display name: the race with its
    // gender and the model's name when the race catalogue knows it, else the name alone.
    void fill();
};

#endif
