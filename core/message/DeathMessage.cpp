/*
 * Fills a DeathMessage from its body, reading little-endian fields in wire order after one length
 * check.
 */
#include "core/message/DeathMessage.h"

#include "core/stream/BufferStream.h"

bool DeathMessage::decode(BufferStream &stream)
{
    // The seven fields read below take 28 bytes; the last 4 of the required 32 are left unread.
    if (stream.left() < 32)
        return false;
    spawnID = stream.readLE32();
    killerID = stream.readLE32();
    raw8 = stream.readLE32();
    raw12 = stream.readLE32();
    raw16 = stream.readLE32();
    raw20 = stream.readLE32();
    damage = stream.readLE32();
    return true;
}
