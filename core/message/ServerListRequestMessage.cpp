/*
 * Writes the 10-byte request body, or nothing at all when the buffer has less room.
 */
#include "core/message/ServerListRequestMessage.h"

#include "core/stream/BufferStream.h"

bool ServerListRequestMessage::encode(BufferStream &stream)
{
    if (stream.left() < 10)
        return false;
    stream.writeLE32(raw0);
    stream.writeLE32(raw4);
    stream.writeLE16(raw8);
    return true;
}
