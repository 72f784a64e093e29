/*
 * Holds the server's answer to a request to play. Until decode succeeds the fields stay at zero,
 * so a fresh message does not read as permission granted.
 */
#ifndef TARVANE_CORE_MESSAGE_PLAYGAMERESPONSEMESSAGE_H
#define TARVANE_CORE_MESSAGE_PLAYGAMERESPONSEMESSAGE_H

#include "core/message/Message.h"

class PlayGameResponseMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::PlayGameResponse;

    PlayGameResponseMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;
    unsigned int raw0 = 0;
    // 1 grants play permission.
    unsigned char allowed = 0;
    // Why permission was refused.
    unsigned short reason = 0;
    unsigned int serverID = 0;
};

#endif
