/*
 * Collects the spawn records of one body. When a record fails to decode, the list keeps the spawns
 * read before it.
 */
#ifndef TARVANE_CORE_MESSAGE_ZONESPAWNSMESSAGE_H
#define TARVANE_CORE_MESSAGE_ZONESPAWNSMESSAGE_H

#include "core/catalogue/SpawnInfo.h"
#include "core/message/Message.h"

#include <QVector>

// Every spawn of the zone.
class ZoneSpawnsMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::ZoneSpawns;

    ZoneSpawnsMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;

    QVector<SpawnInfo> spawns;
};

#endif
