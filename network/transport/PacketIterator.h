#ifndef TARVANE_NETWORK_PACKETITERATOR_H
#define TARVANE_NETWORK_PACKETITERATOR_H

#include <cstdint>

class PacketQueue;
class PacketSlot;

// A position in a packet queue, by sequence number. Without a queue the
// iterator is invalid and equals the end iterator.
class PacketIterator
{
public:
    PacketIterator() : m_queue(nullptr), m_seqNum(0), m_mask(0) {}
    PacketIterator(PacketQueue *queue, uint16_t seqNum, unsigned int mask)
        : m_queue(queue), m_seqNum(seqNum), m_mask(mask)
    {}

    bool valid() const { return m_queue != nullptr; }
    uint16_t seqNum() const { return m_seqNum; }
    PacketSlot *slot() const;
    PacketSlot *operator->() const { return slot(); }
    PacketSlot &operator*() const { return *slot(); }
    // Moves to the next number; invalid once it reaches the queue's tail.
    PacketIterator &operator++();

    bool operator==(const PacketIterator &other) const;
    bool operator!=(const PacketIterator &other) const { return !(*this == other); }

private:
    PacketQueue *m_queue;
    uint16_t m_seqNum;
    unsigned int m_mask;
};

#endif
