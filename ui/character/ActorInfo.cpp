/*
 * Builds the label of a list entry: a race named "High_Elf", the gender name "Male" and a model
 * "HIM" give "High Elf (Male) - HIM", while a null model counts as race 0.
 */
#include "ui/character/ActorInfo.h"

#include "core/catalogue/RaceInfo.h"
#include "game/model/CharacterModel.h"

void ActorInfo::fill()
{
    race = model ? int(model->race()) : 0;
    gender = model ? int(model->gender()) : 0;
    RaceInfo raceInfo;
    if (race != 0 && raceInfo.findByID(RaceID(race)) && raceInfo.name) {
        displayName = QString(raceInfo.name).replace('_', ' ');
        const QString genderName = raceInfo.genderName(GenderID(gender));
        if (!genderName.isEmpty())
            displayName += QString(" (%1)").arg(genderName);
        displayName += QString(" - %1").arg(name);
    } else {
        displayName = name;
    }
}
