/*
 * Holds the zone points of the latest decode, which replaces the list instead of adding to it. The
 * list may be shorter than the count sent.
 */
#ifndef TARVANE_CORE_MESSAGE_SENDZONEPOINTSMESSAGE_H
#define TARVANE_CORE_MESSAGE_SENDZONEPOINTSMESSAGE_H

#include "core/catalogue/ZonePoint.h"
#include "core/message/Message.h"

#include <QVector>

// The destinations of the zone's zone lines.
class SendZonepointsMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::SendZonepoints;

    SendZonepointsMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;

    QVector<ZonePoint> points;
};

#endif
