/*
 * Fills a race record from the catalogue and names its genders.
 */
#include "core/catalogue/RaceInfo.h"

#include "core/catalogue/RaceCatalogue.h"

bool RaceInfo::findByID(RaceID id)
{
    const RaceInfo *row = RaceCatalogue::find(id);
    if (!row)
        return false;
    *this = *row;
    return true;
}

void RaceInfo::clear()
{
    *this = RaceInfo();
}

QString RaceInfo::genderName(GenderID gender) const
{
    // One missing model is enough for no text, even when the other gender is asked for.
    if (!maleModel || !femaleModel)
        return QString();
    switch (gender) {
    case 0:
        return QStringLiteral("Male");
    case 1:
        return QStringLiteral("Female");
    default:
        return QString();
    }
}
