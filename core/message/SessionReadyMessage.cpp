/*
 * Writes a constant 12-byte body of 2, 0, 8 and 0; no field feeds it.
 */
#include "core/message/SessionReadyMessage.h"

#include "core/stream/BufferStream.h"

bool SessionReadyMessage::encode(BufferStream &stream)
{
    if (stream.left() < 12)
        return false;
    stream.writeLE32(2);
    stream.writeLE32(0);
    stream.writeLE16(8);
    stream.writeLE16(0);
    return true;
}
