#include "network/connections/LoginClient.h"

#include "core/message/LoginMessage.h"
#include "core/message/PlayGameRequestMessage.h"
#include "core/message/ServerListRequestMessage.h"
#include "core/message/SessionReadyMessage.h"

LoginClient::LoginClient(Clock *clock, Log *log, QObject *parent) : Connection(clock, log, parent)
{}

bool LoginClient::sessionReady()
{
    SessionReadyMessage message;
    return send(message) == eNetworkOK;
}

bool LoginClient::login(const QString &user, const QString &password)
{
    LoginMessage message;
    message.raw0 = 3;
    message.raw4 = 2;
    message.raw8 = 0;
    message.user = user;
    message.password = password;
    return send(message) == eNetworkOK;
}

bool LoginClient::listServers()
{
    ServerListRequestMessage message;
    message.raw0 = 4;
    message.raw4 = 0;
    message.raw8 = 0;
    return send(message) == eNetworkOK;
}

bool LoginClient::play(unsigned int serverID, unsigned int sequence)
{
    PlayGameRequestMessage message;
    message.serverID = serverID;
    message.sequence = static_cast<unsigned short>(sequence);
    return send(message) == eNetworkOK;
}
