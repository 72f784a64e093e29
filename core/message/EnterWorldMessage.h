#ifndef TARVANE_CORE_MESSAGE_ENTERWORLDMESSAGE_H
#define TARVANE_CORE_MESSAGE_ENTERWORLDMESSAGE_H

#include "core/message/Message.h"

#include <QString>

// Enters the world with a character. The world server's own EnterWorld has no
// body and arrives as a bare message.
class EnterWorldMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::EnterWorld;

    EnterWorldMessage() : Message(ID, eHasBody) {}

    bool encode(BufferStream &stream) override;

    QString name;
    unsigned int tutorial = 0;
    unsigned int goHome = 0;
};

#endif
