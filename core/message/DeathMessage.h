/*
 * Holds a death notice for a receiver; encode keeps the base version, which returns false.
 */
#ifndef TARVANE_CORE_MESSAGE_DEATHMESSAGE_H
#define TARVANE_CORE_MESSAGE_DEATHMESSAGE_H

#include "core/message/Message.h"

class DeathMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::Death;

    DeathMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;
    unsigned int spawnID = 0;
    unsigned int killerID = 0;
    // The number in each raw name is the field's byte offset in the body: raw8 follows two
    // four-byte fields.
    unsigned int raw8 = 0;
    unsigned int raw12 = 0;
    unsigned int raw16 = 0;
    unsigned int raw20 = 0;
    // Damage of the killing blow.
    unsigned int damage = 0;
};

#endif
