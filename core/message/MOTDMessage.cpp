/*
 * Reads one NUL-terminated Latin-1 text.
 */
#include "core/message/MOTDMessage.h"

#include "core/stream/BufferStream.h"

bool MOTDMessage::decode(BufferStream &stream)
{
    // Even an empty text needs one byte for its NUL.
    if (stream.left() < 1)
        return false;
    const char *motd = stream.readCString(0);
    if (!motd)
        return false;
    text = QString::fromLatin1(motd);
    return true;
}
