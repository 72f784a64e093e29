/*
 * Writes and reads the same 8-byte body: spawn, type, then parameter. The two methods must keep
 * the same order and widths, and both refuse a shorter stream before touching it.
 */
#include "core/message/SpawnAppearanceMessage.h"

#include "core/stream/BufferStream.h"

namespace {

const unsigned int BODY_SIZE = 8;

} // namespace

bool SpawnAppearanceMessage::encode(BufferStream &stream)
{
    if (stream.left() < BODY_SIZE)
        return false;
    stream.writeLE16(spawnID);
    stream.writeLE16(type);
    stream.writeLE32(parameter);
    return true;
}

bool SpawnAppearanceMessage::decode(BufferStream &stream)
{
    if (stream.left() < BODY_SIZE)
        return false;
    spawnID = stream.readLE16();
    type = stream.readLE16();
    parameter = stream.readLE32();
    return true;
}
