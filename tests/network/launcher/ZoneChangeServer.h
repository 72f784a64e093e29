#ifndef TARVANE_TESTS_NETWORK_LAUNCHER_ZONECHANGESERVER_H
#define TARVANE_TESTS_NETWORK_LAUNCHER_ZONECHANGESERVER_H

#include "tools/testserver/ZoneServer.h"

// A zone server that also answers zone change requests, and closes the
// session once the client asks to be saved for the change, as a real zone
// server hands the player over.
class ZoneChangeServer : public ZoneServer
{
    Q_OBJECT

public:
    using ZoneServer::ZoneServer;

    // Status sent back with each request; negative refuses the change.
    int status = 1;

protected:
    void handleMessage(TestPeerSession &session, quint16 opcode, const QByteArray &body) override;
};

#endif
