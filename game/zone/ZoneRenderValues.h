#ifndef TARVANE_GAME_ZONE_ZONERENDERVALUES_H
#define TARVANE_GAME_ZONE_ZONERENDERVALUES_H

#include <QVariantMap>

class AABox;
struct ZoneInfo;

// The rendering values of a zone (sky, clip planes, fog, lowest height, safe point) where the
// catalogue has none, and the user's own values: in the settings, a group named after the
// zone's short name with any of the keys "skyType", "clipNear", "clipFar", "fogStart",
// "fogEnd", "fogRed", "fogGreen", "fogBlue", "fogAlpha", "fogDensity", "minimumZ", "safeX",
// "safeY", "safeZ".
class ZoneRenderValues
{
public:
    // Whether the record is a catalogue row (by ID and short name) without rendering values.
    static bool missing(const ZoneInfo &info);
    // Values for a zone of the given extent, as most catalogued zones have them: the common
    // sky, near clip 50, a far plane that sees across the zone, fog up to it with alpha 1
    // and density 0.33, a lowest height below the zone's floor and, when the safe point lies
    // outside the zone, one above its centre.
    static void derive(ZoneInfo &info, const AABox &bounds);
    // Applies the user's values of the zone, by key; values that are not numbers or are out
    // of range are ignored with a line on the debug output.
    static void applyOverrides(ZoneInfo &info, const QVariantMap &values);
};

#endif
