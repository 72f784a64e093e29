#ifndef TARVANE_CORE_MESSAGE_ZONESERVERINFOMESSAGE_H
#define TARVANE_CORE_MESSAGE_ZONESERVERINFOMESSAGE_H

#include "core/message/Message.h"

#include <QString>

// Where the zone server of the entered world listens.
class ZoneServerInfoMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::ZoneServerInfo;

    ZoneServerInfoMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;

    // A numeric IPv4 address in practice.
    QString host;
    unsigned short port = 0;
};

#endif
