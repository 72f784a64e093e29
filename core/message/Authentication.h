#ifndef TARVANE_CORE_MESSAGE_AUTHENTICATION_H
#define TARVANE_CORE_MESSAGE_AUTHENTICATION_H

class BufferStream;
class LoginAcceptedMessage;
class LoginMessage;

// Sizes, encodes and decodes the account login exchange.
class Authentication
{
public:
    // Payload size of the login request, opcode included: 12 bytes and the
    // credentials (name, NUL, 20 digest bytes, NUL) rounded up to 8 bytes,
    // counting the name in characters.
    static unsigned int loginRequestSize(const LoginMessage &message);
    // False when the UTF-8 name and the digest do not fit the stream.
    static bool encodeLoginRequest(const LoginMessage &message, BufferStream &stream);
    // False on a short body or a key without NUL.
    static bool decodeLoginResponse(LoginAcceptedMessage &message, BufferStream &stream);
};

#endif
