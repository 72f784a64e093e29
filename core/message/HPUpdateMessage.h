/*
 * Holds a hit point update for one spawn; it is decoded only, as the base encode returns false.
 */
#ifndef TARVANE_CORE_MESSAGE_HPUPDATEMESSAGE_H
#define TARVANE_CORE_MESSAGE_HPUPDATEMESSAGE_H

#include "core/message/Message.h"

class HPUpdateMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::HPUpdate;

    HPUpdateMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;
    unsigned int currentHP = 0;
    unsigned int maximumHP = 0;
    /* Two bytes on the wire here, while DeathMessage and DeleteSpawnMessage carry a four-byte
       spawnID. */
    unsigned short spawnID = 0;
};

#endif
