/*
 * Hands decoding of the login answer to Authentication, which fills this object's fields and
 * reports success.
 */
#include "core/message/LoginAcceptedMessage.h"

#include "core/message/Authentication.h"

bool LoginAcceptedMessage::decode(BufferStream &stream)
{
    return Authentication::decodeLoginResponse(*this, stream);
}
