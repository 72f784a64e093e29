#ifndef TARVANE_CORE_MESSAGE_MESSAGEINFO_H
#define TARVANE_CORE_MESSAGE_MESSAGEINFO_H

#include "core/message/MessageID.h"

// Name and wire opcode of a message kind, looked up in the static registry.
struct MessageInfo
{
    // Identifiers 0 to 413.
    static constexpr int ID_COUNT = 414;
    // Message kinds in the registry.
    static constexpr int MESSAGE_COUNT = 413;

    // Null for an empty info and for MessageID::NoMessage.
    const char *name = nullptr;
    MessageID id = MessageID::NoMessage;
    unsigned short code = 0;

    // True for every identifier up to 413 (NoMessage gives no name and code 0);
    // false, leaving this info unchanged, for a larger one.
    bool findByID(MessageID id);
    // Where two messages share an opcode, finds the one the registry resolves
    // the opcode to. False, leaving this info unchanged, for an unknown opcode.
    bool findByCode(unsigned short code);
};

#endif
