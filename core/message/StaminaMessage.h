/*
 * Holds the two values of a stamina update in body order; both stay 0 until a decode succeeds.
 */
#ifndef TARVANE_CORE_MESSAGE_STAMINAMESSAGE_H
#define TARVANE_CORE_MESSAGE_STAMINAMESSAGE_H

#include "core/message/Message.h"

class StaminaMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::Stamina;

    StaminaMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;
    unsigned int raw0 = 0;
    unsigned int raw4 = 0;
};

#endif
