#include "core/catalogue/ZoneInfo.h"

#include "core/catalogue/ZoneCatalogue.h"

namespace {

// The display name of a zone known only by its short name: the short name with
// its first letter in upper case and a trailing number set apart by a space,
// so "northkarana" reads "Northkarana" and "thulehouse1" reads "Thulehouse 1".
QString readableName(const QString &shortName)
{
    QString name = shortName;
    if (name.isEmpty())
        return name;
    name[0] = name[0].toUpper();
    int digits = name.size();
    while (digits > 1 && name[digits - 1].isDigit())
        digits--;
    if (digits < name.size())
        name.insert(digits, QLatin1Char(' '));
    return name;
}

ZoneInfo fromRow(const ZoneCatalogue::Row &row)
{
    ZoneInfo info;
    info.clear();
    info.zoneID = row.zoneID;
    info.shortName = QString::fromLatin1(row.shortName);
    const ZoneCatalogue::Details *details = row.details;
    if (!details) {
        info.longName = readableName(info.shortName);
        return info;
    }
    info.longName = QString::fromLatin1(details->longName);
    info.skyType = details->skyType;
    info.safePosition = vec3(details->safeX, details->safeY, details->safeZ);
    info.minimumZ = details->minimumZ;
    info.clipNear = details->clipNear;
    info.clipFar = details->clipFar;
    info.fogStart = details->fogStart;
    info.fogEnd = details->fogEnd;
    info.fogColor = vec4(details->fogRed, details->fogGreen, details->fogBlue, details->fogAlpha);
    info.fogDensity = details->fogDensity;
    return info;
}

} // namespace

int ZoneInfo::totalZones()
{
    return ZoneCatalogue::count();
}

bool ZoneInfo::findByID(unsigned short id, int *index)
{
    const int found = ZoneCatalogue::indexOf(id);
    if (index)
        *index = found;
    if (found < 0)
        return false;
    *this = fromRow(*ZoneCatalogue::row(found));
    return true;
}

bool ZoneInfo::findByIndex(int index)
{
    const ZoneCatalogue::Row *row = ZoneCatalogue::row(index);
    if (!row)
        return false;
    *this = fromRow(*row);
    return true;
}

bool ZoneInfo::findByName(const QString &name)
{
    for (int i = 0; i < ZoneCatalogue::count(); i++) {
        const ZoneCatalogue::Row *row = ZoneCatalogue::row(i);
        if (name == QLatin1String(row->shortName)) {
            *this = fromRow(*row);
            return true;
        }
    }
    return false;
}

void ZoneInfo::clear()
{
    zoneID = 0;
    reserved = 0;
    shortName.clear();
    longName.clear();
    skyType = 0;
    // A cleared record must not keep the previous zone's spawn point.
    safePosition = vec3();
    minimumZ = -1000.0f;
    zoneType = 0;
    clipNear = 450.0f;
    clipFar = 450.0f;
    fogStart = 450.0f;
    fogEnd = 450.0f;
    fogColor = vec4(0.4f, 0.4f, 0.6f, 0.1f);
    fogDensity = 0.0f;
}
