#include "core/message/FormattedMessageMessage.h"

#include "core/stream/BufferStream.h"

bool FormattedMessageMessage::decode(BufferStream &stream)
{
    arguments.clear();
    if (stream.left() < 13)
        return false;
    stream.skip(4);
    stringID = stream.readLE32();
    messageType = stream.readLE32();
    // Each argument takes at least its NUL, so the list is bounded by the body.
    while (stream.left() > 0) {
        const char *argument = stream.readCString(0);
        if (!argument)
            return false;
        arguments.append(QString::fromLatin1(argument));
    }
    return true;
}
