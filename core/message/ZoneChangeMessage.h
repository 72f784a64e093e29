#ifndef TARVANE_CORE_MESSAGE_ZONECHANGEMESSAGE_H
#define TARVANE_CORE_MESSAGE_ZONECHANGEMESSAGE_H

#include "core/message/Message.h"

#include <QString>

// Asks for a zone change, and the server's answer.
class ZoneChangeMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::ZoneChange;

    ZoneChangeMessage() : Message(ID, eHasBody) {}

    bool encode(BufferStream &stream) override;
    bool decode(BufferStream &stream) override;

    QString name;
    unsigned short zoneID = 0;
    unsigned short instance = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Sent as 0.
    unsigned int raw80 = 0;
    // Negative when the change was refused; sent as 0.
    int status = 0;
};

#endif
