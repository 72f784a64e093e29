/*
 * Answers a zone change request by echoing its body with the status filled in, ends the session on
 * a save request, and leaves other messages to ZoneServer.
 */
#include "tests/network/launcher/ZoneChangeServer.h"

#include "tools/testserver/TestPeerSession.h"

#include "core/stream/BufferStream.h"

#include <algorithm>

namespace {

const quint16 OP_ZONE_CHANGE = 0x5DD8;
const quint16 OP_SAVE_ON_ZONE_REQ = 0x1540;
const int ZONE_CHANGE_BODY = 88;
const int STATUS_OFFSET = 84;

} // namespace

void ZoneChangeServer::handleMessage(TestPeerSession &session, quint16 opcode,
                                     const QByteArray &body)
{
    // A shorter body goes on to ZoneServer; a longer one is cut to 88 bytes.
    if (opcode == OP_ZONE_CHANGE && body.size() >= ZONE_CHANGE_BODY) {
        QByteArray reply(2 + ZONE_CHANGE_BODY, '\0');
        unsigned char *bytes = reinterpret_cast<unsigned char *>(reply.data());
        BufferStream::writeLE16(OP_ZONE_CHANGE, bytes, 0);
        std::copy(body.constBegin(), body.constBegin() + ZONE_CHANGE_BODY, reply.begin() + 2);
        // Overwrites the last four body bytes, 86 to 89 of the reply.
        BufferStream::writeLE32(static_cast<unsigned int>(status), bytes, 2 + STATUS_OFFSET);
        sendPayload(session, reply);
        return;
    }
    if (opcode == OP_SAVE_ON_ZONE_REQ) {
        session.disconnect();
        return;
    }
    ZoneServer::handleMessage(session, opcode, body);
}
