#include "core/message/ChatMessageMessage.h"

#include "core/stream/BufferStream.h"

#include <cstring>

bool ChatMessageMessage::decode(BufferStream &stream)
{
    if (stream.left() < 12)
        return false;
    raw0 = stream.readLE32();
    raw4 = stream.readLE32();
    raw8 = stream.read8();
    raw9 = stream.read8();
    raw10 = stream.read8();
    // A body of 12 to 14 bytes leaves this at the short-read value, without text.
    const bool hasText = stream.left() >= 4;
    raw11 = stream.readLE32();
    text.clear();
    if (!hasText)
        return true;
    // The text fills the rest of the body and may lack its NUL.
    const char *start = reinterpret_cast<const char *>(stream.current());
    const char *end = static_cast<const char *>(std::memchr(start, 0, stream.left()));
    const int length = end ? static_cast<int>(end - start) : static_cast<int>(stream.left());
    text = QString::fromLatin1(start, length);
    stream.skip(stream.left());
    return true;
}
