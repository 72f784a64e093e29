#ifndef TARVANE_CORE_MESSAGE_FORMATTEDMESSAGEMESSAGE_H
#define TARVANE_CORE_MESSAGE_FORMATTEDMESSAGEMESSAGE_H

#include "core/message/Message.h"

#include <QString>
#include <QVector>

// A text of the client's string table, identified by number, with its arguments.
class FormattedMessageMessage : public Message
{
public:
    static constexpr MessageID ID = MessageID::FormattedMessage;

    FormattedMessageMessage() : Message(ID, eHasBody) {}

    bool decode(BufferStream &stream) override;
    unsigned int stringID = 0;
    unsigned int messageType = 0;
    QVector<QString> arguments;
};

#endif
