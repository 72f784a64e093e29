/*
 * Carries one appearance change of a spawn in either direction. The type is passed on as a plain
 * number, and neither encode nor decode checks its range.
 */
#ifndef TARVANE_CORE_MESSAGE_SPAWNAPPEARANCEMESSAGE_H
#define TARVANE_CORE_MESSAGE_SPAWNAPPEARANCEMESSAGE_H

#include "core/message/Message.h"

class SpawnAppearanceMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::SpawnAppearance;

    SpawnAppearanceMessage() : Message(ID, eHasBody) {}

    bool encode(BufferStream &stream) override;
    bool decode(BufferStream &stream) override;

    unsigned short spawnID = 0;
    unsigned short type = 0;
    unsigned int parameter = 0;
};

#endif
