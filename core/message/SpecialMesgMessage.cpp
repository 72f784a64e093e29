/*
 * Reads a short header and two NUL-terminated texts with a skipped gap between them. Fields are
 * stored as they are read, so a false return can leave the header and first text already changed.
 */
#include "core/message/SpecialMesgMessage.h"

#include "core/stream/BufferStream.h"

namespace {

// Header of 3 + 4 + 4 bytes, the 12-byte gap and a NUL for each of two empty texts.
const unsigned int MINIMUM_SIZE = 25;
const unsigned int GAP_SIZE = 12;

} // namespace

bool SpecialMesgMessage::decode(BufferStream &stream)
{
    if (stream.left() < MINIMUM_SIZE)
        return false;
    for (unsigned char &value : raw0)
        value = stream.read8();
    messageType = stream.readLE32();
    targetID = stream.readLE32();
    const char *message = stream.readCString(0);
    if (!message)
        return false;
    text = QString::fromLatin1(message);
    // Without the gap the second text would be read from the wrong place.
    if (stream.left() < GAP_SIZE)
        return false;
    stream.skip(GAP_SIZE);
    const char *second = stream.readCString(0);
    if (!second)
        return false;
    secondText = QString::fromLatin1(second);
    return true;
}
