/*
 * Reads a four-byte body, checking the length first so a short one changes nothing.
 */
#include "core/message/AnimationMessage.h"

#include "core/stream/BufferStream.h"

bool AnimationMessage::decode(BufferStream &stream)
{
    if (stream.left() < 4)
        return false;
    spawnID = stream.readLE16();
    animation = stream.read8();
    value = stream.read8();
    return true;
}
