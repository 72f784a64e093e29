/*
 * Holds the server list reply: four leading values and the server records.
 */
#ifndef TARVANE_CORE_MESSAGE_SERVERLISTRESPONSEMESSAGE_H
#define TARVANE_CORE_MESSAGE_SERVERLISTRESPONSEMESSAGE_H

#include "core/catalogue/ServerInfo.h"
#include "core/message/Message.h"

#include <QVector>

class ServerListResponseMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::ServerListResponse;

    ServerListResponseMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;
    unsigned int raw0 = 0;
    unsigned int raw4 = 0;
    unsigned int raw8 = 0;
    unsigned int raw12 = 0;
    /* When a record is cut short decode returns false, but the servers read before it stay here. */
    QVector<ServerInfo> servers;
};

#endif
