/*
 * Hands out ring slots by sequence number and takes them back in order from the head. Allocation
 * extends the tail, users move the slots through their states, and collect() advances the head
 * over released ones. A slot released beyond an unreleased one therefore stays taken until the
 * head gets there.
 */
#include "network/transport/PacketQueue.h"

PacketQueue::PacketQueue(unsigned int sizeBits, bool sequenced)
    : m_head(0), m_tail(0), m_sizeBits(sizeBits < MAX_SIZE_BITS ? sizeBits : MAX_SIZE_BITS),
      m_sequenced(sequenced)
{
    m_mask = (1u << m_sizeBits) - 1;
    m_slots = new PacketSlot[m_mask + 1];
}

PacketQueue::~PacketQueue()
{
    delete[] m_slots;
}

PacketIterator PacketQueue::allocate()
{
    return allocateAt(m_tail);
}

PacketIterator PacketQueue::allocateAt(uint16_t seqNum)
{
    // With head 10 and 64 slots, 10 gives 1 and 72 gives 63, both accepted; 73 gives 64 and 9
    // gives 0, both refused.
    const uint16_t d = static_cast<uint16_t>(seqNum + 1 - m_head);
    if (d < 1 || d >= slotCount())
        return end();
    PacketSlot &target = slot(seqNum);
    if (!target.setAllocated())
        return end();
    // Numbers skipped over lie inside the range with free slots, so a late packet can still fill
    // them.
    if (d > static_cast<uint16_t>(m_tail - m_head))
        m_tail = static_cast<uint16_t>(seqNum + 1);
    if (m_sequenced) {
        target.packet().setSeqNum(seqNum);
        target.packet().setFlags(target.packet().flags() | Packet::eSequenced);
    }
    return PacketIterator(this, seqNum, m_mask);
}

bool PacketQueue::cancel(uint16_t seqNum)
{
    if (m_head == m_tail || seqNum != static_cast<uint16_t>(m_tail - 1))
        return false;
    PacketSlot &target = slot(seqNum);
    if (target.state() != eAllocated)
        return false;
    // setFree() accepts only a released slot.
    target.release();
    target.setFree();
    m_tail = seqNum;
    return true;
}

PacketIterator PacketQueue::findAt(uint16_t seqNum)
{
    if (static_cast<uint16_t>(seqNum - m_head) < static_cast<uint16_t>(m_tail - m_head))
        return PacketIterator(this, seqNum, m_mask);
    return end();
}

PacketIterator PacketQueue::begin()
{
    if (m_head == m_tail)
        return end();
    return PacketIterator(this, m_head, m_mask);
}

unsigned int PacketQueue::collect()
{
    unsigned int count = 0;
    while (m_head != m_tail && slot(m_head).state() == eReleased) {
        slot(m_head).setFree();
        m_head++;
        count++;
    }
    return count;
}
