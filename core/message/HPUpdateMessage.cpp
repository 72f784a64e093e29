/*
 * Reads current and maximum hit points and then the spawn they belong to.
 */
#include "core/message/HPUpdateMessage.h"

#include "core/stream/BufferStream.h"

bool HPUpdateMessage::decode(BufferStream &stream)
{
    // Two four-byte values and a two-byte identifier: 4 + 4 + 2.
    if (stream.left() < 10)
        return false;
    currentHP = stream.readLE32();
    maximumHP = stream.readLE32();
    spawnID = stream.readLE16();
    return true;
}
