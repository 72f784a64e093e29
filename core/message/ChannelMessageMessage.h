/*
 * Declares a message that is both sent and received, so it overrides packetSize() and encode() as
 * well as decode().
 */
#ifndef TARVANE_CORE_MESSAGE_CHANNELMESSAGEMESSAGE_H
#define TARVANE_CORE_MESSAGE_CHANNELMESSAGEMESSAGE_H

#include "core/message/Message.h"

#include <QString>

// A line of chat, in either direction.
class ChannelMessageMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::ChannelMessage;

    ChannelMessageMessage() : Message(ID, eHasBody) {}

    unsigned int packetSize() const override;
    bool encode(BufferStream &stream) override;
    bool decode(BufferStream &stream) override;

    // Both names are limited to 63 Latin-1 characters, as encode() refuses longer ones.
    QString target;
    QString sender;
    QString text;
    unsigned int language = 0;
    unsigned int channel = 0;
    // Skill in the language.
    unsigned int skill = 0;
};

#endif
