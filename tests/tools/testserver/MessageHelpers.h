#ifndef TARVANE_TESTS_TOOLS_TESTSERVER_MESSAGEHELPERS_H
#define TARVANE_TESTS_TOOLS_TESTSERVER_MESSAGEHELPERS_H

#include "core/message/Message.h"
#include "core/message/MessageInfo.h"

#include <memory>

// Opcodes from the client's registry, so that the servers' own table is
// checked against it.
inline quint16 opcodeOf(MessageID id)
{
    MessageInfo info;
    info.findByID(id);
    return info.code;
}

template <class T>
T *as(const std::unique_ptr<Message> &message)
{
    return messageCast<T>(message.get());
}

#endif
