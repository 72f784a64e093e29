#ifndef TARVANE_NETWORK_PACKETQUEUE_H
#define TARVANE_NETWORK_PACKETQUEUE_H

#include "network/transport/PacketIterator.h"
#include "network/transport/PacketSlot.h"

#include <cstdint>

// A ring of 2^sizeBits slots indexed by sequence number. It holds the
// numbers from head up to, not including, tail; all differences between
// numbers are taken modulo 65536.
class PacketQueue
{
public:
    static const unsigned int MAX_SIZE_BITS = 16;

    PacketQueue(unsigned int sizeBits, bool sequenced);
    ~PacketQueue();
    PacketQueue(const PacketQueue &) = delete;
    PacketQueue &operator=(const PacketQueue &) = delete;

    uint16_t head() const { return m_head; }
    uint16_t tail() const { return m_tail; }
    unsigned int mask() const { return m_mask; }
    unsigned int sizeBits() const { return m_sizeBits; }
    unsigned int slotCount() const { return m_mask + 1; }
    bool sequenced() const { return m_sequenced; }
    PacketSlot &slot(uint16_t seqNum) { return m_slots[seqNum & m_mask]; }

    PacketIterator allocate();
    // Accepts numbers from head to head + slotCount - 2 whose slot is free;
    // the invalid iterator otherwise.
    PacketIterator allocateAt(uint16_t seqNum);
    // Gives back the most recently allocated number while its slot is still
    // being filled, so that a packet that could not be built leaves no gap.
    bool cancel(uint16_t seqNum);
    PacketIterator findAt(uint16_t seqNum);
    PacketIterator begin();
    PacketIterator end() { return PacketIterator(); }
    // Frees the released slots at the head and moves the head past them.
    unsigned int collect();

private:
    PacketSlot *m_slots;
    uint16_t m_head;
    uint16_t m_tail;
    unsigned int m_mask;
    unsigned int m_sizeBits;
    bool m_sequenced;
};

#endif
