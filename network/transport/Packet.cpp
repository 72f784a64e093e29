/*
 * Manages a byte buffer that is either borrowed or owned, with the flags deciding whether it is
 * deleted; setSize(), setData() and release() drop the old bytes through freeBuffer() first.
 */
#include "network/transport/Packet.h"

#include "network/transport/Datagram.h"

#include <cstring>

Packet::Packet()
    : m_data(nullptr), m_size(0), m_type(PacketType(0)), m_seqNum(0), m_flags(0), m_state(eFree)
{}

Packet::~Packet()
{
    freeBuffer();
}

void Packet::freeBuffer()
{
    if (m_flags & eOwnsBuffer)
        delete[] m_data;
    m_data = nullptr;
    m_size = 0;
    // Only the buffer flags go: eSequenced has to survive setSize() and setData().
    m_flags &= ~(eOwnsBuffer | eInlineBuffer);
}

void Packet::release()
{
    freeBuffer();
    m_type = PacketType(0);
    m_seqNum = 0;
    m_flags = 0;
    m_state = eFree;
}

void Packet::moveTo(Packet &other)
{
    if (&other == this)
        return;
    other.release();
    other.m_data = m_data;
    other.m_size = m_size;
    other.m_type = m_type;
    other.m_seqNum = m_seqNum;
    other.m_flags = m_flags;
    other.m_state = m_state;
    if (other.m_flags & eInlineBuffer)
        other.copy();
    m_data = nullptr;
    // With the ownership flag gone, release() cannot delete the buffer that other now holds.
    m_flags = 0;
    release();
}

void Packet::copy()
{
    if (m_flags & eOwnsBuffer)
        return;
    unsigned char *owned = nullptr;
    // An empty packet ends with a null pointer and no ownership flag.
    if (m_size) {
        owned = new unsigned char[m_size];
        std::memcpy(owned, m_data, m_size);
    }
    m_data = owned;
    m_flags = (m_flags & ~eInlineBuffer) | (owned ? eOwnsBuffer : 0);
}

void Packet::setSize(uint32_t size)
{
    if (size == 0)
        return;
    freeBuffer();
    m_data = new unsigned char[size]();
    m_size = size;
    m_flags |= eOwnsBuffer;
}

void Packet::fromDatagram(const Datagram &datagram)
{
    // The payload is borrowed here, so the datagram's buffer must outlive this packet unless
    // copy() follows.
    setData(datagram.payload(), datagram.size(), false);
    m_type = PacketType(datagram.type());
    m_seqNum = datagram.seqNum();
    if (datagram.hasSeqNum())
        m_flags |= eSequenced;
    else
        m_flags &= ~eSequenced;
}

void Packet::setData(unsigned char *data, uint32_t size, bool inlineBuffer)
{
    freeBuffer();
    m_data = data;
    m_size = size;
    if (inlineBuffer)
        m_flags |= eInlineBuffer;
}
