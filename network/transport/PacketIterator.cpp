/*
 * Walks a queue by sequence number, finding each slot by mask and turning into the end iterator at
 * the tail.
 */
#include "network/transport/PacketIterator.h"

#include "network/transport/PacketQueue.h"

PacketSlot *PacketIterator::slot() const
{
    return m_queue ? &m_queue->slot(static_cast<uint16_t>(m_seqNum & m_mask)) : nullptr;
}

PacketIterator &PacketIterator::operator++()
{
    if (!m_queue)
        return *this;
    // The 16-bit number wraps from 65535 to 0 like the queue's own.
    m_seqNum++;
    if (m_seqNum == m_queue->tail())
        *this = PacketIterator();
    return *this;
}

bool PacketIterator::operator==(const PacketIterator &other) const
{
    if (!m_queue || !other.m_queue)
        return m_queue == other.m_queue;
    return m_queue == other.m_queue && m_seqNum == other.m_seqNum;
}
