/*
 * Reads the zone server's host from a 128-byte text field and the port after it. A host without
 * NUL fails before either field changes.
 */
#include "core/message/ZoneServerInfoMessage.h"

#include "core/stream/BufferStream.h"

namespace {

const unsigned int HOST_SIZE = 128;

} // namespace

bool ZoneServerInfoMessage::decode(BufferStream &stream)
{
    if (stream.left() < HOST_SIZE + 2)
        return false;
    const char *address = stream.readCString(HOST_SIZE);
    if (!address)
        return false;
    host = QString::fromLatin1(address);
    port = stream.readLE16();
    return true;
}
