/*
 * Writes the login request and reads the reply to it. The request carries the SHA-1 digest of the
 * password rather than the password itself, after three raw fields and the user name. The reply
 * has a fixed layout, so one length check covers all its reads.
 */
#include "core/message/Authentication.h"

#include "core/message/LoginAcceptedMessage.h"
#include "core/message/LoginMessage.h"
#include "core/stream/BufferStream.h"

#include <tomcrypt.h>

#include <string>

namespace {

const unsigned int DIGEST_SIZE = 20;
// The table ends with the value at offset 38.
const unsigned int LOGIN_RESPONSE_SIZE = 42;
const unsigned int KEY_FIELD_SIZE = 16;

} // namespace

unsigned int Authentication::loginRequestSize(const LoginMessage &message)
{
    const unsigned int length = static_cast<unsigned int>(message.user.length());
    // A five-character name needs 5 + 1 + 20 + 1 = 27 credential bytes, rounded up to 32; with the
    // 12 before them that makes 44, which is 28 + 8 * (18 / 8) in integer division.
    if (length + 34 > 20)
        return 28 + 8 * ((length + 13) / 8);
    return 20;
}

bool Authentication::encodeLoginRequest(const LoginMessage &message, BufferStream &stream)
{
    // The digest is taken over the UTF-8 bytes, without a terminating NUL.
    const std::string password = message.password.toStdString();
    // One byte more than the digest, so that the text writer stops at the
    // end when the digest holds no zero byte.
    unsigned char digest[DIGEST_SIZE + 1] = {};
    hash_state state;
    sha1_init(&state);
    sha1_process(&state, reinterpret_cast<const unsigned char *>(password.data()),
                 static_cast<unsigned long>(password.size()));
    sha1_done(&state, digest);

    const QByteArray user = message.user.toUtf8();
    return stream.writeLE32(message.raw0) && stream.writeLE32(message.raw4) &&
           stream.writeLE16(message.raw8) && stream.writeCString(user.constData(), 0) &&
           stream.writeCString(reinterpret_cast<const char *>(digest), 0);
}

bool Authentication::decodeLoginResponse(LoginAcceptedMessage &message, BufferStream &stream)
{
    if (stream.left() < LOGIN_RESPONSE_SIZE)
        return false;
    message.raw0 = stream.readLE32();
    message.raw4 = stream.readLE32();
    message.raw8 = stream.readLE16();
    message.result = stream.readLE32();
    message.raw14 = stream.readLE32();
    message.account = static_cast<int>(stream.readLE32());
    const char *key = stream.readCString(KEY_FIELD_SIZE);
    // The fields read before the key keep their new values on this failure.
    if (!key)
        return false;
    message.key = QString::fromLatin1(key);
    message.raw38 = stream.readLE32();
    return true;
}
