/*
 * The stages of a slot in order; releasing may skip some.
 */
#ifndef TARVANE_NETWORK_PACKETSTATE_H
#define TARVANE_NETWORK_PACKETSTATE_H

#include <cstdint>

enum PacketState : uint16_t
{
    eFree = 0,
    eAllocated = 1,
    eReady = 2,
    eProcessed = 3,
    eAcked = 4,
    eReleased = 5
};

#endif
