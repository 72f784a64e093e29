#ifndef TARVANE_CORE_MESSAGE_CLIENTUPDATEMESSAGE_H
#define TARVANE_CORE_MESSAGE_CLIENTUPDATEMESSAGE_H

#include "core/catalogue/SpawnState.h"
#include "core/message/Message.h"

// A spawn's movement: received for other spawns, sent for the player in a
// layout of its own.
class ClientUpdateMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::ClientUpdate;

    ClientUpdateMessage() : Message(ID, eHasBody) {}

    bool encode(BufferStream &stream) override;
    bool decode(BufferStream &stream) override;

    unsigned short spawnID = 0;
    SpawnState state;
};

#endif
