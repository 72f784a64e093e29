/*
 * Holds the zone settings together with the display name and instance number, which are kept
 * outside ZoneInfo.
 */
#ifndef TARVANE_CORE_MESSAGE_NEWZONEMESSAGE_H
#define TARVANE_CORE_MESSAGE_NEWZONEMESSAGE_H

#include "core/catalogue/ZoneInfo.h"
#include "core/message/Message.h"

#include <QString>

// The zone the player entered, with its rendering settings.
class NewZoneMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::NewZone;

    NewZoneMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;

    ZoneInfo zone;
    QString name;
    unsigned short instance = 0;
    // The raw fields are named after their byte offset in the body: 374 bytes of text, 1 + 12 + 1,
    // then 32 of fog distances make 420.
    float raw420 = 0.0f;
    unsigned char raw424 = 0;
    float raw488 = 0.0f;
    float raw504 = 0.0f;
};

#endif
