#include "core/message/ZoneSpawnsMessage.h"

#include "core/message/SpawnRecord.h"
#include "core/stream/BufferStream.h"

bool ZoneSpawnsMessage::decode(BufferStream &stream)
{
    spawns.clear();
    // Every record takes at least 384 bytes, so the loop is bounded by the body.
    while (stream.left() > 0) {
        SpawnInfo spawn;
        if (!SpawnRecord::decode(stream, spawn))
            return false;
        spawns.append(spawn);
    }
    return true;
}
