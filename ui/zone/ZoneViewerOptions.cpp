/*
 * Declares the shared viewer options and three more, parses the arguments and turns them into
 * fields. The start zone is read before the position, whose check depends on it.
 */
#include "ui/zone/ZoneViewerOptions.h"

#include "core/catalogue/ZoneInfo.h"
#include "core/cli/CommandLine.h"

const char *const ZoneViewerOptions::PROGRAM = "TarvaneZoneViewer";

bool ZoneViewerOptions::parse(const QStringList &arguments, CommandLine &line)
{
    ViewerOptions::addTo(line);
    line.addOption({QStringLiteral("zone"),
                    QStringLiteral("Enters the zone with this short name at start."),
                    QStringLiteral("SHORT")});
    line.addOption({QStringLiteral("position"),
                    QStringLiteral("Where --zone puts the player (default: its safe point)."),
                    QStringLiteral("X,Y,Z")});
    line.addOption({QStringLiteral("third-person"),
                    QStringLiteral("Starts with the camera behind the player.")});
    if (!line.parse(arguments) || !read(line))
        return false;

    if (line.isSet(QStringLiteral("zone"))) {
        zone = line.value(QStringLiteral("zone"));
        // The entry found serves only as a check; the name is kept, and ZoneViewerStart looks it
        // up again for its ID.
        ZoneInfo info;
        if (!info.findByName(zone))
            return line.fail(QStringLiteral("--zone: no zone with the short name '%1'").arg(zone));
    }
    if (line.isSet(QStringLiteral("position"))) {
        if (zone.isEmpty())
            return line.fail(QStringLiteral("--position needs --zone"));
        const QStringList parts = line.value(QStringLiteral("position")).split(QLatin1Char(','));
        // A wrong count skips the loop, and the first part that is no number ends it: "10,-5.5,3"
        // passes, "10,5" and "10,,3" fail.
        bool ok = parts.size() == 3;
        float xyz[3] = {0.0f, 0.0f, 0.0f};
        for (int i = 0; ok && i < 3; i++)
            xyz[i] = parts[i].trimmed().toFloat(&ok);
        if (!ok)
            return line.fail(QStringLiteral("--position takes X,Y,Z, for example 10,-5.5,3"));
        position = vec3(xyz[0], xyz[1], xyz[2]);
        // Tells a given 0,0,0 from no position at all.
        hasPosition = true;
    }
    thirdPerson = line.isSet(QStringLiteral("third-person"));
    return true;
}
