#ifndef TARVANE_NETWORK_PACKETSTREAM_H
#define TARVANE_NETWORK_PACKETSTREAM_H

#include "core/stream/BufferStream.h"
#include "network/transport/Packet.h"

// A stream over the bytes of a packet.
class PacketStream : public BufferStream
{
public:
    explicit PacketStream(const Packet &packet) : BufferStream(packet.data(), packet.size()) {}
};

#endif
