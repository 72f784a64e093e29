/*
 * Holds the fields of one hit for a receiver: decode is overridden here, while encode keeps the
 * base version, which returns false, so this kind is never written.
 */
#ifndef TARVANE_CORE_MESSAGE_DAMAGEMESSAGE_H
#define TARVANE_CORE_MESSAGE_DAMAGEMESSAGE_H

#include "core/message/Message.h"

class DamageMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::Damage;

    DamageMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;

    unsigned short targetID = 0;
    unsigned short sourceID = 0;
    unsigned char damageType = 0;
    unsigned short raw5 = 0;
    unsigned int amount = 0;
    unsigned int raw15 = 0;
};

#endif
