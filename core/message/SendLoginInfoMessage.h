#ifndef TARVANE_CORE_MESSAGE_SENDLOGININFOMESSAGE_H
#define TARVANE_CORE_MESSAGE_SENDLOGININFOMESSAGE_H

#include "core/message/Message.h"

#include <QString>

// Logs in to the world server with the session key from the login server.
class SendLoginInfoMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::SendLoginInfo;

    SendLoginInfoMessage() : Message(ID, eHasBody) {}

    bool encode(BufferStream &stream) override;

    // The launcher's play counter.
    unsigned short number = 0;
    QString key;
    // True while the client is changing zones.
    bool zoning = false;
};

#endif
