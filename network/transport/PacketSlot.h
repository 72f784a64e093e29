#ifndef TARVANE_NETWORK_PACKETSLOT_H
#define TARVANE_NETWORK_PACKETSLOT_H

#include "network/transport/Packet.h"

class Datagram;

// One place of a packet queue: a packet and an inline buffer that holds
// small packets without a heap block.
class PacketSlot
{
public:
    static const unsigned int InlineSize = 48;

    PacketSlot() = default;
    PacketSlot(const PacketSlot &) = delete;
    PacketSlot &operator=(const PacketSlot &) = delete;

    Packet &packet() { return m_packet; }
    const Packet &packet() const { return m_packet; }
    PacketState state() const { return m_packet.state(); }

    // Each changes the state only from the one before it and says whether it did.
    bool setAllocated();
    bool setReady();
    bool setProcessed();
    bool setAcked();
    bool setFree();
    // From any state but eFree: frees the packet's buffer, zeroes the packet
    // and marks the slot eReleased.
    void release();

    // Gives the packet type and size zero-filled bytes, inline when they fit.
    // The sequence number and the eSequenced flag are kept.
    void newPacket(PacketType type, unsigned int size);
    // Takes the datagram's payload as a copy of its own, so the slot never
    // points into the receive buffer.
    void copyDatagram(const Datagram &datagram);

private:
    bool changeState(PacketState from, PacketState to);

    Packet m_packet;
    unsigned char m_inline[InlineSize] = {};
};

#endif
