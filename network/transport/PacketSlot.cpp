/*
 * Moves a slot through its states one permitted step at a time and fills its packet, from a size
 * or from a datagram, using the inline buffer up to InlineSize bytes.
 */
#include "network/transport/PacketSlot.h"

#include "network/transport/Datagram.h"

#include <cstring>

bool PacketSlot::changeState(PacketState from, PacketState to)
{
    // A refused change leaves the slot as it was, so a taken slot cannot be allocated twice.
    if (m_packet.state() != from)
        return false;
    m_packet.setState(to);
    return true;
}

bool PacketSlot::setAllocated()
{
    return changeState(eFree, eAllocated);
}

bool PacketSlot::setReady()
{
    return changeState(eAllocated, eReady);
}

bool PacketSlot::setProcessed()
{
    return changeState(eReady, eProcessed);
}

bool PacketSlot::setAcked()
{
    return changeState(eProcessed, eAcked);
}

bool PacketSlot::setFree()
{
    return changeState(eReleased, eFree);
}

void PacketSlot::release()
{
    if (m_packet.state() == eFree)
        return;
    m_packet.release();
    // Packet::release() sets eFree, so the state has to be written after it.
    m_packet.setState(eReleased);
}

void PacketSlot::newPacket(PacketType type, unsigned int size)
{
    m_packet.setType(type);
    if (size <= InlineSize) {
        // The buffer may still hold an earlier packet's bytes.
        std::memset(m_inline, 0, size);
        m_packet.setData(size ? m_inline : nullptr, size, size != 0);
    } else {
        m_packet.setSize(size);
    }
}

void PacketSlot::copyDatagram(const Datagram &datagram)
{
    m_packet.fromDatagram(datagram);
    const unsigned int size = datagram.size();
    if (size <= InlineSize) {
        if (size)
            std::memcpy(m_inline, datagram.payload(), size);
        m_packet.setData(size ? m_inline : nullptr, size, size != 0);
    } else {
        m_packet.copy();
    }
}
