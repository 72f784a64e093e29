/*
 * Describes a server list request whose fields encode writes as they stand; left at their defaults
 * they go out as 4, 0 and 0.
 */
#ifndef TARVANE_CORE_MESSAGE_SERVERLISTREQUESTMESSAGE_H
#define TARVANE_CORE_MESSAGE_SERVERLISTREQUESTMESSAGE_H

#include "core/message/Message.h"

class ServerListRequestMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::ServerListRequest;

    ServerListRequestMessage() : Message(ID, eHasBody) {}

    bool encode(BufferStream &stream) override;
    unsigned int raw0 = 4;
    unsigned int raw4 = 0;
    unsigned short raw8 = 0;
};

#endif
