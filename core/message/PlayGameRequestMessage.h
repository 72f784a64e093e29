#ifndef TARVANE_CORE_MESSAGE_PLAYGAMEREQUESTMESSAGE_H
#define TARVANE_CORE_MESSAGE_PLAYGAMEREQUESTMESSAGE_H

#include "core/message/Message.h"

// Asks the login server for permission to play on a world server.
class PlayGameRequestMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::PlayGameRequest;

    PlayGameRequestMessage() : Message(ID, eHasBody) {}

    bool encode(BufferStream &stream) override;

    // The launcher's play counter.
    unsigned short sequence = 0;
    unsigned int raw2 = 0;
    unsigned int raw6 = 0;
    unsigned int serverID = 0;
};

#endif
