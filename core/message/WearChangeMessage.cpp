/*
 * Reads the 9-byte equipment change; a shorter body returns false and changes no field.
 */
#include "core/message/WearChangeMessage.h"

#include "core/stream/BufferStream.h"

bool WearChangeMessage::decode(BufferStream &stream)
{
    if (stream.left() < 9)
        return false;
    spawnID = stream.readLE16();
    material = stream.readLE16();
    color = stream.readLE32();
    slot = stream.read8();
    return true;
}
