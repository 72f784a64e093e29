/*
 * Holds a message of two texts with its type and target. Use the fields only after decode returned
 * true, as a failed one may fill them partly.
 */
#ifndef TARVANE_CORE_MESSAGE_SPECIALMESGMESSAGE_H
#define TARVANE_CORE_MESSAGE_SPECIALMESGMESSAGE_H

#include "core/message/Message.h"

#include <QString>

class SpecialMesgMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::SpecialMesg;

    SpecialMesgMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;

    unsigned char raw0[3] = {};
    unsigned int messageType = 0;
    unsigned int targetID = 0;
    QString text;
    QString secondText;
};

#endif
