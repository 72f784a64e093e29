#ifndef TARVANE_CORE_MESSAGE_MESSAGEPAYLOAD_H
#define TARVANE_CORE_MESSAGE_MESSAGEPAYLOAD_H

#include "core/message/MessageID.h"

#include <QVarLengthArray>

class BufferStream;
class Message;
struct MessageInfo;

// Messages read from one payload, in payload order; owned by the caller.
typedef QVarLengthArray<Message *, 4> MessageList;

// Turns application payloads (a little-endian opcode, then the body) into
// messages and messages into payloads.
class MessagePayload
{
public:
    // AppCombined payloads nested deeper than this are refused, which bounds
    // the recursion over hostile input.
    static constexpr int MAX_COMBINED_DEPTH = 8;

    // Appends the payload's messages to the list: one message, or the
    // sub-messages of an AppCombined. False when the payload or any
    // sub-message was refused; what was read stays in the list.
    static bool read(unsigned char *data, unsigned int size, MessageList &messages);
    // The same for a body whose opcode travelled outside it; never unpacked
    // as AppCombined.
    static bool readBody(unsigned short opcode, unsigned char *body, unsigned int size,
                         MessageList &messages);

    // Looks up the message's identifier before a payload is built.
    static bool findInfo(const Message &message, MessageInfo &info);
    // Writes the opcode and the encoded body into a payload of
    // message.packetSize() bytes.
    static bool write(Message &message, const MessageInfo &info, BufferStream &payload);

private:
    static bool read(unsigned char *data, unsigned int size, MessageList &messages, int depth);
    static bool readCombined(unsigned char *data, unsigned int size, MessageList &messages,
                             int depth);
    static bool decodeBody(const MessageInfo &info, unsigned char *body, unsigned int size,
                           MessageList &messages);
};

#endif
