/*
 * Reads a counted list of 24-byte zone points, stopping at the count or at the last whole point.
 */
#include "core/message/SendZonepointsMessage.h"

#include "core/stream/BufferStream.h"

namespace {

const unsigned int POINT_SIZE = 24;

} // namespace

bool SendZonepointsMessage::decode(BufferStream &stream)
{
    // Cleared before the length check, so a failed decode leaves no old points.
    points.clear();
    if (stream.left() < 4)
        return false;
    const unsigned int count = stream.readLE32();
    // Fewer points than announced are accepted; the count never sizes anything.
    for (unsigned int i = 0; i < count && stream.left() >= POINT_SIZE; ++i) {
        ZonePoint point;
        point.pointID = stream.readLE32();
        point.x = stream.readFP32();
        point.y = stream.readFP32();
        point.z = stream.readFP32();
        point.extraValue = stream.readFP32();
        point.zoneID = stream.readLE16();
        point.instance = stream.readLE16();
        points.append(point);
    }
    // A count of 5 followed by 50 bytes gives two points and still succeeds, with 2 bytes unread.
    return true;
}
