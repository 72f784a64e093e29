#include "network/connections/WorldClient.h"

#include "core/message/EnterWorldMessage.h"
#include "core/message/SendLoginInfoMessage.h"

WorldClient::WorldClient(Clock *clock, Log *log, QObject *parent) : Connection(clock, log, parent)
{}

bool WorldClient::login(unsigned int number, const QString &sessionKey, bool zoning)
{
    SendLoginInfoMessage message;
    message.number = static_cast<unsigned short>(number);
    message.key = sessionKey;
    message.zoning = zoning;
    return send(message) == eNetworkOK;
}

bool WorldClient::enterWorld(const QString &characterName, bool tutorial, bool goHome)
{
    EnterWorldMessage message;
    message.name = characterName;
    message.tutorial = tutorial ? 1 : 0;
    message.goHome = goHome ? 1 : 0;
    return send(message) == eNetworkOK;
}

bool WorldClient::worldClientReady()
{
    const MessageID ready[] = {MessageID::ApproveWorld, MessageID::World_Client_CRC1,
                               MessageID::World_Client_CRC2, MessageID::WorldClientReady};
    for (MessageID id : ready) {
        if (sendEmpty(id) != eNetworkOK)
            return false;
    }
    return true;
}
