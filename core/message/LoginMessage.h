#ifndef TARVANE_CORE_MESSAGE_LOGINMESSAGE_H
#define TARVANE_CORE_MESSAGE_LOGINMESSAGE_H

#include "core/message/Message.h"

#include <QString>

// Account login request: the user name and the digest of the password.
class LoginMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::Login;

    LoginMessage() : Message(ID, eHasBody) {}

    unsigned int packetSize() const override;
    bool encode(BufferStream &stream) override;

    // Set by the sender to 3, 2 and 0.
    unsigned int raw0 = 3;
    unsigned int raw4 = 2;
    unsigned short raw8 = 0;
    QString user;
    // Sent only as its SHA-1 digest.
    QString password;
};

#endif
