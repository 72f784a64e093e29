#ifndef TARVANE_NETWORK_FRAGMENTSTATE_H
#define TARVANE_NETWORK_FRAGMENTSTATE_H

#include "network/transport/Packet.h"

#include <cstdint>

// Reassembles one application message from the fragments that carry it, in
// sequence order. The first fragment announces the message's total length.
class FragmentState
{
public:
    // Announced totals above this are refused rather than allocated.
    static const uint32_t MAX_TOTAL = 1024 * 1024;

    FragmentState();

    uint32_t received() const { return m_received; }
    uint32_t total() const { return m_total; }
    bool assembling() const { return m_packet.type() != 0; }

    // False when the fragment was refused: a first fragment too short to hold
    // the total or announcing one above MAX_TOTAL (dropped), or data beyond
    // the announced total (the whole message is discarded).
    bool addFragment(const Packet &fragment);
    bool complete() const;
    // Moves the completed message into out; false while it is incomplete.
    bool assemble(Packet &out);
    // Discards a partly assembled message.
    void reset();

private:
    Packet m_packet;
    uint32_t m_received;
    uint32_t m_total;
};

#endif
