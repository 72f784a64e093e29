#ifndef TARVANE_CORE_MESSAGE_ZONEENTRYMESSAGE_H
#define TARVANE_CORE_MESSAGE_ZONEENTRYMESSAGE_H

#include "core/catalogue/SpawnInfo.h"
#include "core/message/Message.h"

#include <QString>

// Sent with the character name to enter a zone; answered with the player's spawn.
class ZoneEntryMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::ZoneEntry;

    ZoneEntryMessage() : Message(ID, eHasBody) {}

    bool encode(BufferStream &stream) override;
    bool decode(BufferStream &stream) override;

    // The player's own spawn, as received.
    SpawnInfo spawn;
    // Sent.
    QString name;
    unsigned int raw0 = 0;
};

#endif
