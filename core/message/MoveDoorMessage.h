/*
 * Holds a door identifier and an action; eHasBody is what makes MessagePayload call decode to fill
 * them.
 */
#ifndef TARVANE_CORE_MESSAGE_MOVEDOORMESSAGE_H
#define TARVANE_CORE_MESSAGE_MOVEDOORMESSAGE_H

#include "core/message/Message.h"

class MoveDoorMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::MoveDoor;

    MoveDoorMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;

    unsigned char doorID = 0;
    unsigned char action = 0;
};

#endif
