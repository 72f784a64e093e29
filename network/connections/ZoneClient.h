#ifndef TARVANE_NETWORK_ZONECLIENT_H
#define TARVANE_NETWORK_ZONECLIENT_H

#include "network/connections/Connection.h"

class QString;

// Entering a zone on the zone server.
class ZoneClient : public Connection
{
    Q_OBJECT

public:
    ZoneClient(Clock *clock, Log *log, QObject *parent = nullptr);

    bool enterZone(const QString &characterName);
};

#endif
