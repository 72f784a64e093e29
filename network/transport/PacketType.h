#ifndef TARVANE_NETWORK_PACKETTYPE_H
#define TARVANE_NETWORK_PACKETTYPE_H

#include <cstdint>

// Session packet types. The underlying type is fixed because a packet's type
// also holds the raw opcode bytes of an unwrapped application packet.
enum PacketType : uint16_t
{
    ePacketSessionRequest = 1,
    ePacketSessionResponse = 2,
    ePacketCombined = 3,
    ePacketSessionDisconnect = 5,
    ePacketApplication = 9,
    ePacketFragment = 13,
    ePacketOutOfOrder = 17,
    ePacketAck = 21
};

#endif
