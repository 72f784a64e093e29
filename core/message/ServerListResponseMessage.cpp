#include "core/message/ServerListResponseMessage.h"

#include "core/stream/BufferStream.h"

namespace {

// A missing text (no NUL before the end) reads as empty.
QString readText(BufferStream &stream)
{
    return QString::fromLatin1(stream.readCString(0));
}

// False when the body ends inside the record.
bool readServer(BufferStream &stream, ServerInfo &server)
{
    server.host = readText(stream);
    if (stream.left() < 8)
        return false;
    server.flags = stream.readLE32();
    server.serverID = stream.readLE32();
    server.name = readText(stream);
    server.secondText = readText(stream);
    server.thirdText = readText(stream);
    if (stream.left() < 8)
        return false;
    server.status = static_cast<int>(stream.readLE32());
    server.playerCount = stream.readLE32();
    return true;
}

} // namespace

bool ServerListResponseMessage::decode(BufferStream &stream)
{
    servers.clear();
    if (stream.left() < 20)
        return false;
    raw0 = stream.readLE32();
    raw4 = stream.readLE32();
    raw8 = stream.readLE32();
    raw12 = stream.readLE32();
    const unsigned int count = stream.readLE32();
    // The count is not trusted for allocation: records are appended as they are read.
    for (unsigned int i = 0; i < count; ++i) {
        ServerInfo server;
        if (stream.left() == 0 || !readServer(stream, server))
            return false;
        servers.append(server);
    }
    return true;
}
