/*
 * Describes one equipment change by spawn, slot, material and colour. The slot is stored as
 * received, so check its range before using it as an index.
 */
#ifndef TARVANE_CORE_MESSAGE_WEARCHANGEMESSAGE_H
#define TARVANE_CORE_MESSAGE_WEARCHANGEMESSAGE_H

#include "core/message/Message.h"

// A spawn changed the equipment of one slot.
class WearChangeMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::WearChange;

    WearChangeMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;

    unsigned short spawnID = 0;
    unsigned short material = 0;
    unsigned int color = 0;
    unsigned char slot = 0;
};

#endif
