/*
 * Declares a message of numeric fields followed by text of open length. The number in each raw
 * name is the field's byte offset in the body.
 */
#ifndef TARVANE_CORE_MESSAGE_CHATMESSAGEMESSAGE_H
#define TARVANE_CORE_MESSAGE_CHATMESSAGEMESSAGE_H

#include "core/message/Message.h"

#include <QString>

// The login server's greeting; its arrival triggers the login request.
class ChatMessageMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::ChatMessage;

    ChatMessageMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;
    unsigned int raw0 = 0;
    unsigned int raw4 = 0;
    unsigned char raw8 = 0;
    unsigned char raw9 = 0;
    unsigned char raw10 = 0;
    unsigned int raw11 = 0;
    // Empty when fewer than four bytes follow raw10.
    QString text;
};

#endif
