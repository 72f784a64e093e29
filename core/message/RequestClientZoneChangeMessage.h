/*
 * Carries the destination of a move ordered by the server: decode copies zone, instance, position
 * and heading from the body into plain fields.
 */
#ifndef TARVANE_CORE_MESSAGE_REQUESTCLIENTZONECHANGEMESSAGE_H
#define TARVANE_CORE_MESSAGE_REQUESTCLIENTZONECHANGEMESSAGE_H

#include "core/message/Message.h"

// The server moves the player to another zone or place.
class RequestClientZoneChangeMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::RequestClientZoneChange;

    RequestClientZoneChangeMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;

    unsigned short zoneID = 0;
    unsigned short instance = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float heading = 0.0f;
    // Comes last, at offset 20, and is not covered by decode's length check.
    unsigned int raw20 = 0;
};

#endif
