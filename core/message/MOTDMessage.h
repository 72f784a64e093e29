/*
 * Holds the text shown as message of the day; it is replaced only when decode succeeds.
 */
#ifndef TARVANE_CORE_MESSAGE_MOTDMESSAGE_H
#define TARVANE_CORE_MESSAGE_MOTDMESSAGE_H

#include "core/message/Message.h"

#include <QString>

// The message of the day.
class MOTDMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::MOTD;

    MOTDMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;

    QString text;
};

#endif
