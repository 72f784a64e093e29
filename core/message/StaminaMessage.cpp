/*
 * Reads two 32-bit values, or changes nothing when fewer than 8 bytes remain.
 */
#include "core/message/StaminaMessage.h"

#include "core/stream/BufferStream.h"

bool StaminaMessage::decode(BufferStream &stream)
{
    if (stream.left() < 8)
        return false;
    raw0 = stream.readLE32();
    raw4 = stream.readLE32();
    return true;
}
