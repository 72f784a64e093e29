/*
 * Fills an ObjectInfo and one raw field from a fixed-layout body, skipping the stretches that are
 * not kept.
 */
#include "core/message/GroundSpawnMessage.h"

#include "core/stream/BufferStream.h"

namespace {

// The sum of every read and skip below: 28 bytes up to the heading, 16 of floats, 32 of name and
// 16 after it.
const unsigned int MINIMUM_SIZE = 92;
const unsigned int NAME_SIZE = 32;

} // namespace

bool GroundSpawnMessage::decode(BufferStream &stream)
{
    if (stream.left() < MINIMUM_SIZE)
        return false;
    stream.skip(12);
    object.id = stream.readLE32();
    // The cast restores the sign: 0xFFFF on the wire becomes -1.
    object.value28 = static_cast<short>(stream.readLE16());
    object.value30 = static_cast<short>(stream.readLE16());
    stream.skip(8);
    object.heading = stream.readFP32();
    // The coordinates arrive as z, y, x, so these three reads must keep this order.
    object.position.z = stream.readFP32();
    object.position.y = stream.readFP32();
    object.position.x = stream.readFP32();
    const char *name = stream.readCString(NAME_SIZE);
    // A failure here leaves the fields above already overwritten, so the object must not be used
    // after false.
    if (!name)
        return false;
    object.name = QString::fromLatin1(name);
    stream.skip(4);
    object.value4 = stream.readLE32();
    stream.skip(4);
    raw88 = stream.readLE32();
    return true;
}
