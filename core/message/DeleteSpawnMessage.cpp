/*
 * Reads the single four-byte spawn identifier; a shorter body is refused before spawnID changes.
 */
#include "core/message/DeleteSpawnMessage.h"

#include "core/stream/BufferStream.h"

bool DeleteSpawnMessage::decode(BufferStream &stream)
{
    if (stream.left() < 4)
        return false;
    spawnID = stream.readLE32();
    return true;
}
