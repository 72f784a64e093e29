/*
 * Carries one spawn record; eHasBody makes MessagePayload call decode, and a failed decode
 * discards the message.
 */
#ifndef TARVANE_CORE_MESSAGE_NEWSPAWNMESSAGE_H
#define TARVANE_CORE_MESSAGE_NEWSPAWNMESSAGE_H

#include "core/catalogue/SpawnInfo.h"
#include "core/message/Message.h"

class NewSpawnMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::NewSpawn;

    NewSpawnMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;

    SpawnInfo spawn;
};

#endif
