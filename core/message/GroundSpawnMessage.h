/*
 * Carries a ground object as an ObjectInfo, so the decoded result can be handed on as one value;
 * it has no encode of its own.
 */
#ifndef TARVANE_CORE_MESSAGE_GROUNDSPAWNMESSAGE_H
#define TARVANE_CORE_MESSAGE_GROUNDSPAWNMESSAGE_H

#include "core/catalogue/ObjectInfo.h"
#include "core/message/Message.h"

// An object placed on the ground.
class GroundSpawnMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::GroundSpawn;

    GroundSpawnMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;

    ObjectInfo object;
    // Starts at body offset 88 and is the last four of the 92 bytes decode requires.
    unsigned int raw88 = 0;
};

#endif
