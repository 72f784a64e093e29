/*
 * Builds one message over several calls to addFragment(): the first fragment fixes the total and
 * allocates the whole buffer, and each one's bytes are copied in behind the last until complete()
 * lets assemble() hand it over.
 */
#include "network/transport/FragmentState.h"

#include "core/stream/BufferStream.h"

#include <QtDebug>

#include <cstring>

FragmentState::FragmentState() : m_received(0), m_total(0) {}

bool FragmentState::addFragment(const Packet &fragment)
{
    const unsigned char *data = fragment.data();
    uint32_t size = fragment.size();
    if (!assembling()) {
        if (size < 4) {
            qDebug("fragment of %u bytes cannot start a message", size);
            return false;
        }
        const uint32_t total = BufferStream::readBE32(data, 0);
        if (total > MAX_TOTAL) {
            qDebug("refusing fragmented message of %u bytes", total);
            return false;
        }
        data += 4;
        size -= 4;
        m_received = 0;
        m_total = total;
        // The type is what assembling() tests, so a message with an announced total of 0 counts as
        // started too.
        m_packet.setType(ePacketApplication);
        m_packet.setSize(total);
    }
    // m_received stays at or below m_total, so the subtraction cannot wrap: with 100 of 250 bytes
    // in, 150 more fit and 151 discard the message.
    if (size > m_total - m_received) {
        qDebug("fragment of %u bytes overruns message of %u bytes, discarding it", size, m_total);
        reset();
        return false;
    }
    if (size)
        std::memcpy(m_packet.data() + m_received, data, size);
    m_received += size;
    return true;
}

bool FragmentState::complete() const
{
    return assembling() && m_received == m_total;
}

bool FragmentState::assemble(Packet &out)
{
    if (!complete())
        return false;
    m_packet.moveTo(out);
    m_received = 0;
    m_total = 0;
    return true;
}

void FragmentState::reset()
{
    m_packet.release();
    m_received = 0;
    m_total = 0;
}
