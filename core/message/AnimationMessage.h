/*
 * Declares a message that ties an animation number and one further byte to a spawn; the fields are
 * zero until decode() fills them.
 */
#ifndef TARVANE_CORE_MESSAGE_ANIMATIONMESSAGE_H
#define TARVANE_CORE_MESSAGE_ANIMATIONMESSAGE_H

#include "core/message/Message.h"

class AnimationMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::Animation;

    AnimationMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;

    unsigned short spawnID = 0;
    unsigned char animation = 0;
    unsigned char value = 0;
};

#endif
