/*
 * Forwards both sizing and encoding of the login request to Authentication, so the two must agree
 * on the same field values.
 */
#include "core/message/LoginMessage.h"

#include "core/message/Authentication.h"

unsigned int LoginMessage::packetSize() const
{
    return Authentication::loginRequestSize(*this);
}

bool LoginMessage::encode(BufferStream &stream)
{
    return Authentication::encodeLoginRequest(*this, stream);
}
