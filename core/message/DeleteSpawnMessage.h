/*
 * Holds the identifier of a spawn to be removed; it can be decoded but not encoded, since the base
 * encode returns false.
 */
#ifndef TARVANE_CORE_MESSAGE_DELETESPAWNMESSAGE_H
#define TARVANE_CORE_MESSAGE_DELETESPAWNMESSAGE_H

#include "core/message/Message.h"

class DeleteSpawnMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::DeleteSpawn;

    DeleteSpawnMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;
    unsigned int spawnID = 0;
};

#endif
