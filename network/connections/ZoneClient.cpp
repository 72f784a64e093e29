#include "network/connections/ZoneClient.h"

#include "core/message/ZoneEntryMessage.h"

ZoneClient::ZoneClient(Clock *clock, Log *log, QObject *parent) : Connection(clock, log, parent) {}

bool ZoneClient::enterZone(const QString &characterName)
{
    ZoneEntryMessage message;
    message.raw0 = 0;
    message.name = characterName;
    return send(message) == eNetworkOK;
}
