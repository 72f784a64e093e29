#ifndef TARVANE_NETWORK_LOGINCLIENT_H
#define TARVANE_NETWORK_LOGINCLIENT_H

#include "network/connections/Connection.h"

class QString;

// Account login, server list and play permission on the login server.
class LoginClient : public Connection
{
    Q_OBJECT

public:
    LoginClient(Clock *clock, Log *log, QObject *parent = nullptr);

    bool sessionReady();
    // Only the password's SHA-1 digest goes on the wire.
    bool login(const QString &user, const QString &password);
    bool listServers();
    bool play(unsigned int serverID, unsigned int sequence);
};

#endif
