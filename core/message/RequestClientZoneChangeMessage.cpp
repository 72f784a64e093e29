#include "core/message/RequestClientZoneChangeMessage.h"

#include "core/stream/BufferStream.h"

bool RequestClientZoneChangeMessage::decode(BufferStream &stream)
{
    if (stream.left() < 20)
        return false;
    zoneID = stream.readLE16();
    instance = stream.readLE16();
    x = stream.readFP32();
    y = stream.readFP32();
    z = stream.readFP32();
    heading = stream.readFP32();
    // A 20-byte body leaves this at the short-read value.
    raw20 = stream.readLE32();
    return true;
}
