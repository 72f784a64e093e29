#ifndef TARVANE_CORE_MESSAGE_SESSIONREADYMESSAGE_H
#define TARVANE_CORE_MESSAGE_SESSIONREADYMESSAGE_H

#include "core/message/Message.h"

// Opens the exchange with the login server; the body is fixed.
class SessionReadyMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::SessionReady;

    SessionReadyMessage() : Message(ID, eHasBody) {}

    bool encode(BufferStream &stream) override;
};

#endif
