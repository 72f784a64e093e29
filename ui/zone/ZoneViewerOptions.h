#ifndef TARVANE_UI_ZONE_ZONEVIEWEROPTIONS_H
#define TARVANE_UI_ZONE_ZONEVIEWEROPTIONS_H

#include "core/math/Vectors.h"
#include "ui/scene/ViewerOptions.h"

#include <QString>
#include <QStringList>

class CommandLine;

// The zone viewer's command line.
struct ZoneViewerOptions : ViewerOptions
{
    static const char *const PROGRAM;

    // Short name of the zone entered at start; empty for none.
    QString zone;
    bool hasPosition = false;
    vec3 position;
    bool thirdPerson = false;

    // False when the program ends here, with line's exit code and texts.
    bool parse(const QStringList &arguments, CommandLine &line);
};

#endif
