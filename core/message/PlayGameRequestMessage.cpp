/*
 * Writes a fixed body of 2 + 4 + 4 + 4 = 14 bytes, or nothing if room is short.
 */
#include "core/message/PlayGameRequestMessage.h"

#include "core/stream/BufferStream.h"

bool PlayGameRequestMessage::encode(BufferStream &stream)
{
    if (stream.left() < 14)
        return false;
    stream.writeLE16(sequence);
    stream.writeLE32(raw2);
    stream.writeLE32(raw6);
    stream.writeLE32(serverID);
    return true;
}
