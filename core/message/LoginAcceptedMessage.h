#ifndef TARVANE_CORE_MESSAGE_LOGINACCEPTEDMESSAGE_H
#define TARVANE_CORE_MESSAGE_LOGINACCEPTEDMESSAGE_H

#include "core/message/Message.h"

#include <QString>

// The login server's answer to the login request.
class LoginAcceptedMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::LoginAccepted;

    LoginAcceptedMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;
    unsigned int raw0 = 0;
    unsigned int raw4 = 0;
    unsigned short raw8 = 0;
    // 1 when the login succeeded.
    unsigned int result = 0;
    unsigned int raw14 = 0;
    // -1 when the login was refused.
    int account = 0;
    // Session key for the world server.
    QString key;
    unsigned int raw38 = 0;
};

#endif
