/*
 * Writes a zone change request and reads the answer, which share one 88-byte layout.
 */
#include "core/message/ZoneChangeMessage.h"

#include "core/stream/BufferStream.h"

namespace {

// The name takes 64 bytes, the two IDs 4, the position 12 and the last two values 8.
const unsigned int BODY_SIZE = 88;
const unsigned int NAME_SIZE = 64;

} // namespace

bool ZoneChangeMessage::encode(BufferStream &stream)
{
    const QByteArray nameText = name.toLatin1();
    // A 63-character name is the longest that fits, as the field also needs its NUL.
    if (stream.left() < BODY_SIZE || nameText.size() >= static_cast<int>(NAME_SIZE))
        return false;
    stream.writeCString(nameText.constData(), NAME_SIZE);
    stream.writeLE16(zoneID);
    stream.writeLE16(instance);
    stream.writeFP32(x);
    stream.writeFP32(y);
    stream.writeFP32(z);
    // Constants go out here instead of raw80 and status, so values from an earlier decode are not
    // sent back.
    stream.writeLE32(0);
    stream.writeLE32(0);
    return true;
}

bool ZoneChangeMessage::decode(BufferStream &stream)
{
    if (stream.left() < BODY_SIZE)
        return false;
    const char *characterName = stream.readCString(NAME_SIZE);
    if (!characterName)
        return false;
    name = QString::fromLatin1(characterName);
    zoneID = stream.readLE16();
    instance = stream.readLE16();
    x = stream.readFP32();
    y = stream.readFP32();
    z = stream.readFP32();
    raw80 = stream.readLE32();
    status = static_cast<int>(stream.readLE32());
    return true;
}
