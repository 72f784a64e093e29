/*
 * Reads a two-byte body, refusing a shorter one before either field changes.
 */
#include "core/message/MoveDoorMessage.h"

#include "core/stream/BufferStream.h"

bool MoveDoorMessage::decode(BufferStream &stream)
{
    if (stream.left() < 2)
        return false;
    doorID = stream.read8();
    action = stream.read8();
    return true;
}
