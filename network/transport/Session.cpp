/*
 * Carries packets over one UDP socket, with a sequenced and an unsequenced queue in each
 * direction. Arriving datagrams are read into one shared buffer, copied into receive slots, handed
 * out through packetReceived and, when sequenced, acknowledged. Outgoing packets wait in a slot
 * until they are marked ready and a tick sends them; sequenced ones are then held and resent until
 * an acknowledgement covers them. The socket's readyRead drives receiving, and the clock's tick
 * drives sending, resending, delayed acknowledgements and requests for missing packets.
 */
#include "network/transport/Session.h"

#include "core/stream/BufferStream.h"
#include "network/time/Clock.h"
#include "network/time/Timer.h"
#include "network/transport/Datagram.h"
#include "network/transport/Deflater.h"
#include "network/transport/PacketQueue.h"
#include "network/transport/PacketStream.h"

#include <QHostAddress>
#include <QUdpSocket>
#include <QtDebug>

#include <cstdarg>
#include <cstring>

namespace {

// Acknowledged at once, without waiting for the tick, from this span on.
const uint16_t IMMEDIATE_ACK_SPAN = 64;

} // namespace

// The two time arrays take their length from m_sendSeqQueue, so that member must be declared ahead
// of them.
Session::Session(Clock *clock, const QHostAddress &host, int port, QObject *parent)
    : QObject(parent), m_socket(new QUdpSocket(this)), m_clock(clock),
      m_stallTimer(clock->create(STALL_INTERVAL_MS, nullptr)), m_compressed(false), m_CRCKey(0),
      m_nextReceiveSeq(0), m_nextSendSeq(0), m_receiveQueue(new PacketQueue(6, false)),
      m_receiveSeqQueue(new PacketQueue(8, true)), m_sendQueue(new PacketQueue(6, false)),
      m_sendSeqQueue(new PacketQueue(8, true)), m_duplicateHeld(false),
      m_sentAt(new int64_t[m_sendSeqQueue->slotCount()]()),
      m_firstSentAt(new int64_t[m_sendSeqQueue->slotCount()]()), m_ackWaitingSince(-1),
      m_receiveBuffer(new unsigned char[RECEIVE_BUFFER_SIZE]),
      m_sendBuffer(new unsigned char[SEND_BUFFER_SIZE]), m_deflater(new Deflater())
{
    // Half the minimum lets the first message of each kind pass the interval test, while now minus
    // it still fits in 64 bits.
    for (int64_t &last : m_lastDiagnostic)
        last = INT64_MIN / 2;
    m_lastReceived = m_clock->now();
    m_socket->connectToHost(host, static_cast<quint16>(port), QIODevice::ReadWrite);
    connect(m_socket, &QUdpSocket::readyRead, this, &Session::receivePackets);
    connect(m_clock, &Clock::ticked, this, &Session::networkTick);
}

Session::~Session()
{
    delete m_receiveQueue;
    delete m_receiveSeqQueue;
    delete m_sendQueue;
    delete m_sendSeqQueue;
    delete[] m_sentAt;
    delete[] m_firstSentAt;
    delete[] m_receiveBuffer;
    delete[] m_sendBuffer;
    delete m_deflater;
}

// The head is the oldest packet still held, and resending leaves m_firstSentAt alone, so this is
// the start of the longest wait. Returns -1 when the head has not been sent or the queue is empty.
int64_t Session::unacknowledgedSince() const
{
    const uint16_t head = m_sendSeqQueue->head();
    if (head == m_sendSeqQueue->tail() || m_sendSeqQueue->slot(head).state() != eProcessed)
        return -1;
    return m_firstSentAt[head & m_sendSeqQueue->mask()];
}

quint16 Session::localPort() const
{
    return m_socket->localPort();
}

// Takes the next sequence number at once. The slot must then be marked ready or given back with
// cancel(), because sendPendingPackets() does not go past a number that is not ready.
PacketSlot *Session::enqueueSeq(PacketType type, unsigned int size)
{
    if (size > MAX_PAYLOAD_SIZE)
        return nullptr;
    PacketIterator it = m_sendSeqQueue->allocate();
    if (!it.valid())
        return nullptr;
    it->newPacket(type, size);
    return it.slot();
}

PacketSlot *Session::enqueueNonSeq(PacketType type, unsigned int size)
{
    if (size > MAX_PAYLOAD_SIZE)
        return nullptr;
    PacketIterator it = m_sendQueue->allocate();
    if (!it.valid())
        return nullptr;
    it->newPacket(type, size);
    return it.slot();
}

// Compares the slot with the newest one of each queue, so only the last allocation in a queue can
// be undone, and only before it is marked ready.
bool Session::cancel(PacketSlot *slot)
{
    PacketQueue *queues[] = {m_sendSeqQueue, m_sendQueue};
    for (PacketQueue *queue : queues) {
        const uint16_t last = static_cast<uint16_t>(queue->tail() - 1);
        if (queue->head() != queue->tail() && &queue->slot(last) == slot)
            return queue->cancel(last);
    }
    return false;
}

// Encodes into m_sendBuffer, which every send reuses, and leaves the packet's state to the caller.
// A short or failed write gives eNetworkPending, so the caller can keep the packet and try again.
NetworkResult Session::send(Packet &packet)
{
    Datagram datagram(m_sendBuffer, SEND_BUFFER_SIZE);
    datagram.setType(packet.type());
    if (packet.sequenced()) {
        datagram.setSeqNum(packet.seqNum());
        datagram.setHasSeqNum(true);
    }
    if (!datagram.write(PacketStream(packet), m_CRCKey, m_compressed, m_deflater)) {
        qDebug("packet of %u bytes does not fit in a datagram", packet.size());
        return eNetworkError;
    }
    const qint64 written =
        m_socket->write(reinterpret_cast<const char *>(m_sendBuffer), datagram.size());
    return written == qint64(datagram.size()) ? eNetworkOK : eNetworkPending;
}

void Session::receivePackets()
{
    while (receiveBatch() > 0) {
        processReceivedPackets();
        acknowledgeIfDue();
    }
}

// The span is last minus first: packets 100 to 164 give 64 and are acknowledged at once, while 100
// to 163 wait for the tick unless a held one arrived again. If nothing waits but an acknowledged
// packet came again, the last acknowledgement is repeated, 39 for a head of 40.
void Session::acknowledgeIfDue()
{
    uint16_t ackNum;
    const int span = pendingReceiveAck(&ackNum);
    if (span >= IMMEDIATE_ACK_SPAN || (m_duplicateHeld && span >= 0))
        sendAck(ackNum);
    else if (m_duplicateAcked && span < 0)
        sendControl(ePacketAck, static_cast<uint16_t>(m_receiveSeqQueue->head() - 1));
    m_duplicateHeld = false;
    m_duplicateAcked = false;
}

int Session::receiveBatch()
{
    // Counts every datagram taken from the socket, so that a batch made only
    // of rejected datagrams does not end the reading early.
    int read = 0;
    int parsed = 0;
    while (parsed < m_maxDatagramBatch && m_socket->hasPendingDatagrams()) {
        const qint64 length =
            m_socket->readDatagram(reinterpret_cast<char *>(m_receiveBuffer), RECEIVE_BUFFER_SIZE);
        if (length < 0)
            break;
        read++;
        Datagram datagram(m_receiveBuffer, RECEIVE_BUFFER_SIZE);
        datagram.setSize(static_cast<unsigned int>(length));
        if (!datagram.read(m_CRCKey, m_compressed))
            continue;
        parsed++;
        m_lastReceived = m_clock->now();
        enqueueReceivedPacket(datagram);
    }
    m_sendSeqQueue->collect();
    return read;
}

void Session::receiveDatagram(const unsigned char *data, unsigned int length)
{
    if (length > RECEIVE_BUFFER_SIZE)
        return;
    if (length)
        std::memcpy(m_receiveBuffer, data, length);
    Datagram datagram(m_receiveBuffer, RECEIVE_BUFFER_SIZE);
    datagram.setSize(length);
    if (datagram.read(m_CRCKey, m_compressed)) {
        m_lastReceived = m_clock->now();
        enqueueReceivedPacket(datagram);
    }
    m_sendSeqQueue->collect();
    processReceivedPackets();
    acknowledgeIfDue();
}

// Acknowledgements and resend requests act at once and take no slot; each part of a combined
// packet comes back through here. The rest is copied into a slot for processReceivedPackets().
bool Session::enqueueReceivedPacket(Datagram &datagram)
{
    const uint16_t type = datagram.type();
    const unsigned char *payload = datagram.payload();
    const unsigned int size = datagram.size();
    // An unwrapped packet's type is raw opcode bytes, which may equal a session type by chance.
    if (!datagram.unwrapped()) {
        if (type == ePacketAck || type == ePacketOutOfOrder) {
            if (size < 2)
                return false;
            const uint16_t seqNum = BufferStream::readBE16(payload, 0);
            if (type == ePacketAck)
                handleAck(seqNum);
            else
                handleOutOfOrder(seqNum);
            return true;
        }
        if (type == ePacketCombined) {
            // Nesting is bounded: an inner Combined packet fits in one
            // length byte and every level spends three bytes on its header.
            bool allKept = true;
            unsigned int pos = 0;
            while (pos < size) {
                const unsigned int length = payload[pos++];
                // In a payload of 10 bytes, a length of 4 at offset 0 puts the next length at 5,
                // where at most 4 bytes can follow. A larger one ends the split, but parts already
                // queued stay.
                if (length > size - pos) {
                    diagnose(eDiagnosticSubPacket,
                             "warning: could not read sub-message at offset %d", int(pos));
                    return false;
                }
                Datagram sub(datagram.payload() + pos, length);
                sub.setSize(length);
                if (!sub.readUnwrapped()) {
                    diagnose(eDiagnosticSubPacket,
                             "warning: could not read sub-message at offset %d", int(pos));
                    allKept = false;
                } else if (!enqueueReceivedPacket(sub)) {
                    allKept = false;
                }
                pos += length;
            }
            return allKept;
        }
    }
    PacketIterator it;
    if (datagram.hasSeqNum()) {
        const uint16_t seqNum = datagram.seqNum();
        it = m_receiveSeqQueue->allocateAt(seqNum);
        if (!it.valid()) {
            // A refused number is held already, behind the head or too far ahead. In the test for
            // behind, with head 40, 39 gives 0 and passes; 40 wraps to 0xFFFFFFFF and 300 gives
            // 65275, so both fail.
            PacketIterator held = m_receiveSeqQueue->findAt(seqNum);
            if (held.valid() && held->state() == eProcessed)
                m_duplicateHeld = true;
            // Behind the head lie the packets delivered and acknowledged already: a late
            // copy means our acknowledgement was lost.
            const bool behind =
                static_cast<uint16_t>(m_receiveSeqQueue->head() - seqNum) - 1u < 0x8000u;
            // Before any sequenced packet was stored, head - 1 would name a packet that never
            // came.
            if (behind && m_receivedAny)
                m_duplicateAcked = true;
            if (held.valid() || behind)
                diagnose(eDiagnosticDuplicate, "Ignoring duplicate of packet %d.", int(seqNum));
            else
                diagnose(eDiagnosticOutsideWindow, "Receive queue is full, dropping packet %d.",
                         int(seqNum));
            return false;
        }
    } else {
        it = m_receiveQueue->allocate();
        if (!it.valid()) {
            diagnose(eDiagnosticQueueFull, "Receive queue is full, dropping packet.");
            return false;
        }
    }
    it->copyDatagram(datagram);
    if (datagram.hasSeqNum())
        m_receivedAny = true;
    return true;
}

// An acknowledgement covers every packet up to its number: with 10 to 14 sent, 12 releases 10, 11
// and 12. A number outside the queue must be turned away first, since the loop would never meet it
// and would release everything sent.
void Session::handleAck(uint16_t seqNum)
{
    if (!m_sendSeqQueue->findAt(seqNum).valid())
        return;
    for (PacketIterator it = m_sendSeqQueue->begin(); it.valid(); ++it) {
        if (it->state() != eProcessed)
            break;
        it->release();
        if (it.seqNum() == seqNum)
            break;
    }
    m_sendSeqQueue->collect();
}

// Goes from the missing number through the last one sent, so packets after the gap are resent too.
// A failed write leaves the rest to retransmitHeldPackets().
void Session::handleOutOfOrder(uint16_t seqNum)
{
    PacketIterator it = m_sendSeqQueue->findAt(seqNum);
    if (!it.valid() || it->state() != eProcessed)
        return;
    // A burst of requests for one gap resends each packet once, not once per request.
    const int64_t now = m_clock->now();
    for (uint16_t s = seqNum; s != m_nextSendSeq; s++) {
        if (now - m_sentAt[s & m_sendSeqQueue->mask()] < OUT_OF_ORDER_RESEND_MS)
            continue;
        if (!transmitHeld(s))
            break;
    }
}

// False only when the send failed, which tells the callers to stop; a packet no longer held counts
// as done. The send time moves only on success, so a failed packet stays due.
bool Session::transmitHeld(uint16_t seqNum)
{
    PacketSlot &slot = m_sendSeqQueue->slot(seqNum);
    if (slot.state() != eProcessed)
        return true;
    if (send(slot.packet()) != eNetworkOK)
        return false;
    m_sentAt[seqNum & m_sendSeqQueue->mask()] = m_clock->now();
    return true;
}

// Each round picks one packet: unsequenced ones first, then the next in sequence, and a disconnect
// only when neither is left. A missing number holds back all sequenced packets after it.
void Session::processReceivedPackets()
{
    for (;;) {
        PacketSlot *slot = nullptr;
        bool sequenced = false;
        for (PacketIterator it = m_receiveQueue->begin(); it.valid(); ++it) {
            if (it->state() == eAllocated && it->packet().type() != ePacketSessionDisconnect) {
                slot = it.slot();
                break;
            }
        }
        if (!slot) {
            PacketIterator it = m_receiveSeqQueue->findAt(m_nextReceiveSeq);
            if (it.valid() && it->state() == eAllocated) {
                slot = it.slot();
                sequenced = true;
                m_nextReceiveSeq++;
            }
        }
        // A disconnect ends the session: what the server sent before it, in the same
        // batch, is handled first, whatever the order of arrival.
        for (PacketIterator it = m_receiveQueue->begin(); !slot && it.valid(); ++it) {
            if (it->state() == eAllocated)
                slot = it.slot();
        }
        if (!slot)
            break;
        // The slot leaves eAllocated before the signal, so a nested call from a receiver would not
        // deliver it again.
        slot->setReady();
        emit packetReceived(slot->packet());
        // A sequenced packet keeps its slot until sendAck() releases it, so that the
        // acknowledgement still owed can be found.
        if (sequenced)
            slot->setProcessed();
        else
            slot->release();
    }
    m_receiveQueue->collect();
}

// Finds the first unbroken run of delivered packets and returns last minus first: 0 for a single
// packet, 3 for 65534 to 1, and -1 for none, when ackNum is left unset.
int Session::pendingReceiveAck(uint16_t *ackNum)
{
    bool seen = false;
    uint16_t first = 0;
    uint16_t last = 0;
    for (PacketIterator it = m_receiveSeqQueue->begin(); it.valid(); ++it) {
        if (it->state() == eProcessed) {
            if (!seen)
                first = it.seqNum();
            seen = true;
            last = it.seqNum();
        } else if (seen) {
            break;
        }
    }
    if (!seen)
        return -1;
    *ackNum = last;
    return static_cast<uint16_t>(last - first);
}

// Releases the delivered packets up to seqNum and moves the head, so later copies count as behind
// it. If the acknowledgement is lost, the peer's repeat makes acknowledgeIfDue() send it again.
void Session::sendAck(uint16_t seqNum)
{
    m_ackWaitingSince = -1;
    sendControl(ePacketAck, seqNum);
    for (PacketIterator it = m_receiveSeqQueue->begin(); it.valid(); ++it) {
        if (it->state() != eProcessed)
            break;
        it->release();
        if (it.seqNum() == seqNum)
            break;
    }
    m_receiveSeqQueue->collect();
}

// A gap counts only when something arrived after it: with 20 delivered, 21 missing and 22 and 23
// waiting, stallNum is 21 and count is 2.
bool Session::detectReceiveStall(uint16_t *stallNum, int *count)
{
    // The stall point is the first missing packet; delivered packets still
    // waiting for our acknowledgement lie before it.
    bool found = false;
    int waiting = 0;
    for (PacketIterator it = m_receiveSeqQueue->begin(); it.valid(); ++it) {
        if (!found) {
            if (it->state() == eFree) {
                found = true;
                *stallNum = it.seqNum();
            }
        } else if (it->state() == eAllocated) {
            waiting++;
        }
    }
    *count = waiting;
    return found && waiting > 0;
}

void Session::sendControl(PacketType type, uint16_t value)
{
    unsigned char payload[2];
    BufferStream::writeBE16(value, payload, 0);
    Packet packet;
    packet.setType(type);
    packet.setData(payload, sizeof(payload), false);
    send(packet);
}

void Session::retransmitHeldPackets()
{
    const int64_t now = m_clock->now();
    for (uint16_t s = m_sendSeqQueue->head(); s != m_nextSendSeq; s++) {
        if (m_sendSeqQueue->slot(s).state() != eProcessed)
            continue;
        if (now - m_sentAt[s & m_sendSeqQueue->mask()] < RETRANSMIT_INTERVAL_MS)
            continue;
        if (!transmitHeld(s))
            break;
    }
}

// Unsequenced packets go first, then sequenced ones strictly in number order. The first failed
// send ends the loop and leaves its packet ready for the next tick.
void Session::sendPendingPackets()
{
    for (;;) {
        PacketSlot *slot = nullptr;
        for (PacketIterator it = m_sendQueue->begin(); it.valid(); ++it) {
            if (it->state() == eReady) {
                slot = it.slot();
                break;
            }
        }
        bool sequenced = false;
        if (!slot) {
            PacketIterator it = m_sendSeqQueue->findAt(m_nextSendSeq);
            if (it.valid() && it->state() == eReady) {
                slot = it.slot();
                sequenced = true;
            }
        }
        if (!slot || send(slot->packet()) != eNetworkOK)
            break;
        if (sequenced) {
            // Kept for resending until handleAck() releases it. The times share the slot's index,
            // so number 300 uses entry 44 of 256.
            slot->setProcessed();
            m_sentAt[m_nextSendSeq & m_sendSeqQueue->mask()] = m_clock->now();
            m_firstSentAt[m_nextSendSeq & m_sendSeqQueue->mask()] = m_clock->now();
            m_nextSendSeq++;
        } else {
            slot->release();
        }
    }
    m_sendQueue->collect();
}

void Session::networkTick()
{
    uint16_t ackNum;
    const int span = pendingReceiveAck(&ackNum);
    const int64_t now = m_clock->now();
    // Two or more delivered packets are acknowledged on this tick. A single one is only timed at
    // first, and acknowledged on a later tick if it is still alone after LONE_ACK_DELAY_MS.
    if (span < 0) {
        m_ackWaitingSince = -1;
    } else if (span > 0) {
        sendAck(ackNum);
    } else if (m_ackWaitingSince < 0) {
        m_ackWaitingSince = now;
    } else if (now - m_ackWaitingSince >= LONE_ACK_DELAY_MS) {
        // Nothing followed it: without an acknowledgement the peer would resend it.
        sendAck(ackNum);
    }
    uint16_t stallNum;
    int count;
    const bool stalled = detectReceiveStall(&stallNum, &count);
    // Keeps the time since which the same packet has been missing; a new stall point restarts it.
    if (!stalled)
        m_stalledSince = -1;
    else if (m_stalledSince < 0 || stallNum != m_stallNum)
        m_stalledSince = now;
    m_stallNum = stallNum;
    // The timer spaces out the requests: while it runs, a stall is tracked but not asked about
    // again.
    if (!m_stallTimer->active() && stalled) {
        sendControl(ePacketOutOfOrder, stallNum);
        diagnose(eDiagnosticStall,
                 "Detected receive stall at #%d (%d packets following), asking for retransmit.",
                 int(stallNum), count);
        m_stallTimer->start();
    }
    retransmitHeldPackets();
    sendPendingPackets();
}

// The limit is kept per kind, so a flood of one does not silence another, and a suppressed line
// does not restart the interval.
void Session::diagnose(Diagnostic kind, const char *format, ...)
{
    const int64_t now = m_clock->now();
    if (now - m_lastDiagnostic[kind] < DIAGNOSTIC_INTERVAL_MS)
        return;
    m_lastDiagnostic[kind] = now;
    va_list args;
    va_start(args, format);
    const QString line = QString::vasprintf(format, args);
    va_end(args);
    qDebug("%s", qPrintable(line));
}
