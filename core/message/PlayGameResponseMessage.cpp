/*
 * Reads the fixed 20-byte answer to a play request; a shorter body returns false with the fields
 * untouched.
 */
#include "core/message/PlayGameResponseMessage.h"

#include "core/stream/BufferStream.h"

bool PlayGameResponseMessage::decode(BufferStream &stream)
{
    if (stream.left() < 20)
        return false;
    raw0 = stream.readLE32();
    stream.skip(6);
    allowed = stream.read8();
    reason = stream.readLE16();
    stream.skip(3);
    serverID = stream.readLE32();
    return true;
}
