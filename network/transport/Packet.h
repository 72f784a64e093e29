#ifndef TARVANE_NETWORK_PACKET_H
#define TARVANE_NETWORK_PACKET_H

#include "network/transport/PacketState.h"
#include "network/transport/PacketType.h"

#include <cstdint>

class Datagram;

// One packet in memory. The bytes are either borrowed (a datagram in the
// receive buffer, the inline buffer of a slot) or an owned heap block.
class Packet
{
public:
    enum Flags : uint16_t
    {
        eSequenced = 1,
        eOwnsBuffer = 2,
        eInlineBuffer = 4
    };

    Packet();
    ~Packet();
    Packet(const Packet &) = delete;
    Packet &operator=(const Packet &) = delete;

    unsigned char *data() const { return m_data; }
    uint32_t size() const { return m_size; }
    PacketType type() const { return m_type; }
    void setType(PacketType type) { m_type = type; }
    uint16_t seqNum() const { return m_seqNum; }
    void setSeqNum(uint16_t seqNum) { m_seqNum = seqNum; }
    uint16_t flags() const { return m_flags; }
    void setFlags(uint16_t flags) { m_flags = flags; }
    bool sequenced() const { return m_flags & eSequenced; }
    PacketState state() const { return m_state; }
    void setState(PacketState state) { m_state = state; }

    // Frees an owned buffer and zeroes every field.
    void release();
    // Hands every field, buffer ownership included, to other (whose own
    // buffer is released first) and zeroes this packet. Bytes that live in a
    // slot's inline buffer are copied, since the slot will be reused.
    void moveTo(Packet &other);
    // Replaces a borrowed buffer with an owned copy.
    void copy();
    // Replaces the buffer with an owned, zero-filled block; 0 does nothing.
    void setSize(uint32_t size);
    // Points at the datagram's payload and takes its type and sequence number.
    void fromDatagram(const Datagram &datagram);
    // Points at bytes that the packet does not own.
    void setData(unsigned char *data, uint32_t size, bool inlineBuffer);

private:
    void freeBuffer();

    unsigned char *m_data;
    uint32_t m_size;
    PacketType m_type;
    uint16_t m_seqNum;
    uint16_t m_flags;
    PacketState m_state;
};

#endif
