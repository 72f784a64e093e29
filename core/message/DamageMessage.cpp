/*
 * Reads a 23-byte body; the skipped words keep the later reads at their offsets, such as raw15 at
 * byte 15.
 */
#include "core/message/DamageMessage.h"

#include "core/stream/BufferStream.h"

bool DamageMessage::decode(BufferStream &stream)
{
    if (stream.left() < 23)
        return false;
    targetID = stream.readLE16();
    sourceID = stream.readLE16();
    damageType = stream.read8();
    raw5 = stream.readLE16();
    amount = stream.readLE32();
    stream.skip(4);
    raw15 = stream.readLE32();
    stream.skip(4);
    return true;
}
