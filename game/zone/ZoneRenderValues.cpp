/*
 * Fills in and adjusts the rendering values of a zone record in place. One method tells whether
 * the catalogue row lacks them, one computes them from the zone's bounds, and one lays the user's
 * settings over whatever the record then holds. Overrides therefore have to be applied after
 * deriving, which would overwrite them.
 */
#include "game/zone/ZoneRenderValues.h"

#include "core/catalogue/ZoneCatalogue.h"
#include "core/catalogue/ZoneInfo.h"
#include "core/math/AABox.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

const unsigned COMMON_SKY = 1;
const float NEAR_CLIP = 50.0f;
// The far plane sees across the zone, within bounds that keep the depth buffer useful.
const float MIN_FAR_CLIP = 1000.0f;
const float MAX_FAR_CLIP = 20000.0f;
const float FOG_START_SHARE = 0.1f;
const float FOG_DENSITY = 0.33f;
const float BELOW_FLOOR = 100.0f;
const float ABOVE_CENTRE = 50.0f;
// Heights and distances beyond this are not a zone's.
const float MAX_COORDINATE = 1.0e6f;

// Writes out only when the key holds a finite number from low to high, both included. Otherwise
// out keeps its value, so callers can pass a record's field directly and ignore the result. An
// absent key is skipped without a debug line.
bool readFloat(const QVariantMap &values, const QString &zone, const char *key, float low,
               float high, float &out)
{
    const QVariant value = values.value(QLatin1String(key));
    if (!value.isValid())
        return false;
    bool ok = false;
    const float f = value.toString().trimmed().toFloat(&ok);
    // Text such as "nan" or "inf" can convert successfully, and NaN would pass both range
    // comparisons, hence the finite check.
    if (!ok || !std::isfinite(f) || f < low || f > high) {
        qDebug("Zone settings [%s]: ignored %s = \"%s\".", qPrintable(zone), key,
               qPrintable(value.toString()));
        return false;
    }
    out = f;
    return true;
}

} // namespace

bool ZoneRenderValues::missing(const ZoneInfo &info)
{
    if (info.zoneID == 0)
        return false;
    // IDs may have several rows: the one of this short name counts.
    for (int i = ZoneCatalogue::indexOf(info.zoneID); i >= 0 && i < ZoneCatalogue::count(); i++) {
        const ZoneCatalogue::Row *row = ZoneCatalogue::row(i);
        // Rows sharing an ID are taken to be adjacent, so the first different ID ends the search.
        if (!row || row->zoneID != info.zoneID)
            break;
        if (info.shortName == QLatin1String(row->shortName))
            return row->details == nullptr;
    }
    return false;
}

void ZoneRenderValues::derive(ZoneInfo &info, const AABox &bounds)
{
    const vec3 size = bounds.high - bounds.low;
    const bool valid = std::isfinite(size.x) && std::isfinite(size.y) && std::isfinite(size.z) &&
                       size.x >= 0.0f && size.y >= 0.0f && size.z >= 0.0f;
    // The horizontal diagonal; height is left out. A zone of 3000 by 4000 gives 5000, so the far
    // plane is 5000 and fog starts at 500. Unusable bounds give 0, which the clamp below raises to
    // 1000.
    const float extent = valid ? std::sqrt(size.x * size.x + size.y * size.y) : 0.0f;
    info.skyType = COMMON_SKY;
    info.clipNear = NEAR_CLIP;
    info.clipFar = std::min(MAX_FAR_CLIP, std::max(MIN_FAR_CLIP, extent));
    info.fogStart = info.clipFar * FOG_START_SHARE;
    info.fogEnd = info.clipFar;
    info.fogColor.w = 1.0f;
    info.fogDensity = FOG_DENSITY;
    // Without usable bounds the lowest height and the safe point stay as they were.
    if (!valid)
        return;
    info.minimumZ = bounds.low.z - BELOW_FLOOR;
    const vec3 &safe = info.safePosition;
    // A point exactly on the boundary counts as inside and is kept.
    if (safe.x < bounds.low.x || safe.x > bounds.high.x || safe.y < bounds.low.y ||
        safe.y > bounds.high.y || safe.z < bounds.low.z || safe.z > bounds.high.z) {
        const vec3 centre = bounds.center();
        info.safePosition = vec3(centre.x, centre.y, bounds.high.z + ABOVE_CENTRE);
    }
}

void ZoneRenderValues::applyOverrides(ZoneInfo &info, const QVariantMap &values)
{
    if (values.isEmpty())
        return;
    const QString &zone = info.shortName;
    float value = 0.0f;
    if (readFloat(values, zone, "skyType", 0.0f, 255.0f, value))
        info.skyType = unsigned(value);
    // The planes are read into copies because they are accepted only as a pair. With a far plane
    // of 1000, a lone "clipNear" of 1500 is rejected and both planes stay unchanged.
    float clipNear = info.clipNear;
    float clipFar = info.clipFar;
    readFloat(values, zone, "clipNear", 0.01f, MAX_COORDINATE, clipNear);
    readFloat(values, zone, "clipFar", 0.01f, MAX_COORDINATE, clipFar);
    if (clipNear < clipFar) {
        info.clipNear = clipNear;
        info.clipFar = clipFar;
    } else {
        qDebug("Zone settings [%s]: ignored clip planes %g, %g (near must lie before far).",
               qPrintable(info.shortName), double(clipNear), double(clipFar));
    }
    // Fog does not follow an overridden far plane; it changes only through its own keys.
    readFloat(values, zone, "fogStart", -MAX_COORDINATE, MAX_COORDINATE, info.fogStart);
    readFloat(values, zone, "fogEnd", -MAX_COORDINATE, MAX_COORDINATE, info.fogEnd);
    readFloat(values, zone, "fogRed", 0.0f, 1.0f, info.fogColor.x);
    readFloat(values, zone, "fogGreen", 0.0f, 1.0f, info.fogColor.y);
    readFloat(values, zone, "fogBlue", 0.0f, 1.0f, info.fogColor.z);
    readFloat(values, zone, "fogAlpha", 0.0f, 1.0f, info.fogColor.w);
    readFloat(values, zone, "fogDensity", 0.0f, 100.0f, info.fogDensity);
    readFloat(values, zone, "minimumZ", -MAX_COORDINATE, MAX_COORDINATE, info.minimumZ);
    readFloat(values, zone, "safeX", -MAX_COORDINATE, MAX_COORDINATE, info.safePosition.x);
    readFloat(values, zone, "safeY", -MAX_COORDINATE, MAX_COORDINATE, info.safePosition.y);
    readFloat(values, zone, "safeZ", -MAX_COORDINATE, MAX_COORDINATE, info.safePosition.z);
}
