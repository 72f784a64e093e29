/*
 * Holds the characters that decode found in the fixed set of slots. Empty slots are dropped, so an
 * index into the list is not a slot number.
 */
#ifndef TARVANE_CORE_MESSAGE_SENDCHARINFOMESSAGE_H
#define TARVANE_CORE_MESSAGE_SENDCHARINFOMESSAGE_H

#include "core/catalogue/CharacterInfo.h"
#include "core/message/Message.h"

#include <QVector>

// The account's character list.
class SendCharInfoMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::SendCharInfo;
    static constexpr int SLOT_COUNT = 10;

    SendCharInfoMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;

    // The non-empty slots, in slot order.
    QVector<CharacterInfo> characters;
};

#endif
