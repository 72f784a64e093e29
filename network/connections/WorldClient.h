#ifndef TARVANE_NETWORK_WORLDCLIENT_H
#define TARVANE_NETWORK_WORLDCLIENT_H

#include "network/connections/Connection.h"

class QString;

// World login, character list and entering the world on the world server.
class WorldClient : public Connection
{
    Q_OBJECT

public:
    WorldClient(Clock *clock, Log *log, QObject *parent = nullptr);

    bool login(unsigned int number, const QString &sessionKey, bool zoning);
    bool enterWorld(const QString &characterName, bool tutorial, bool goHome);
    // The four empty messages that tell the world server the client is ready;
    // stops at the first that cannot be queued.
    bool worldClientReady();
};

#endif
