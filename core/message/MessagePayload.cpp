/*
 * Converts between payload bytes and message objects. Reading looks up the opcode, then either
 * decodes a single body or walks the sub-messages of an AppCombined, each of which goes back
 * through read with the depth carried along. Writing takes two calls: findInfo supplies the opcode
 * that write puts before the encoded body.
 */
#include "core/message/MessagePayload.h"

#include "core/message/Message.h"
#include "core/message/MessageInfo.h"
#include "core/stream/BufferStream.h"

#include <QDebug>

bool MessagePayload::read(unsigned char *data, unsigned int size, MessageList &messages)
{
    return read(data, size, messages, 0);
}

bool MessagePayload::readBody(unsigned short opcode, unsigned char *body, unsigned int size,
                              MessageList &messages)
{
    MessageInfo info;
    if (!info.findByCode(opcode))
        return false;
    return decodeBody(info, body, size, messages);
}

bool MessagePayload::findInfo(const Message &message, MessageInfo &info)
{
    if (info.findByID(message.id()))
        return true;
    qDebug("Could not get information for message type %d.", static_cast<int>(message.id()));
    return false;
}

bool MessagePayload::write(Message &message, const MessageInfo &info, BufferStream &payload)
{
    if (!payload.writeLE16(info.code))
        return false;
    // The body stream starts after the opcode and keeps its own offset, so payload has to be moved
    // on by that amount once encoding succeeds.
    BufferStream body(payload.current(), payload.left());
    if (!message.encode(body)) {
        qDebug("Could not encode message of type %s (%d).", info.name, static_cast<int>(info.id));
        return false;
    }
    payload.skip(body.offset());
    return true;
}

bool MessagePayload::read(unsigned char *data, unsigned int size, MessageList &messages, int depth)
{
    if (size < 2)
        return false;
    MessageInfo info;
    if (!info.findByCode(BufferStream::readLE16(data, 0)))
        return false;
    if (info.id == MessageID::AppCombined)
        return readCombined(data, size, messages, depth + 1);
    return decodeBody(info, data + 2, size - 2, messages);
}

bool MessagePayload::readCombined(unsigned char *data, unsigned int size, MessageList &messages,
                                  int depth)
{
    // The outermost AppCombined arrives with depth 1, so eight levels are read and a ninth is
    // refused.
    if (depth > MAX_COMBINED_DEPTH)
        return false;
    bool allRead = true;
    unsigned int offset = 2;
    while (offset < size) {
        // The length is one byte, so a sub-message has at most 255. In a 10-byte payload, a length
        // of 3 at offset 2 covers offsets 3 to 5, and the next length is at 6.
        const unsigned int length = data[offset++];
        // A length running past the end leaves nothing trustworthy to skip to.
        if (length > size - offset) {
            qDebug("warning: could not read sub-message at offset %d", static_cast<int>(offset));
            return false;
        }
        // A refused sub-message, such as one shorter than its opcode, does not end the walk,
        // because its length still locates the next one.
        if (!read(data + offset, length, messages, depth)) {
            qDebug("warning: could not read sub-message at offset %d", static_cast<int>(offset));
            allRead = false;
        }
        offset += length;
    }
    return allRead;
}

bool MessagePayload::decodeBody(const MessageInfo &info, unsigned char *body, unsigned int size,
                                MessageList &messages)
{
    Message *message = Message::create(info.id);
    // A kind without eHasBody is appended as created, and any body bytes are ignored.
    if (message->flags().testFlag(Message::eHasBody)) {
        BufferStream stream(body, size);
        if (!message->decode(stream)) {
            qDebug("Could not decode message of type: %s (0x%x)", info.name, info.code);
            // The message is not in the list yet, so the caller would never get to free it.
            Message::destroy(message);
            return false;
        }
    }
    messages.append(message);
    return true;
}
