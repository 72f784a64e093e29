/*
 * Leaves the whole body to SpawnRecord, whose result becomes the decode result.
 */
#include "core/message/NewSpawnMessage.h"

#include "core/message/SpawnRecord.h"

bool NewSpawnMessage::decode(BufferStream &stream)
{
    return SpawnRecord::decode(stream, spawn);
}
