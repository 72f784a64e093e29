/*
 * Runs one end of a session: it sends the session request, waits for the matching response, then
 * turns messages into packets and received packets into messages. connect creates the Session,
 * handleSessionResponse completes the handshake, and disconnect tears it down and leaves m_session
 * null. The clock's tick drives the repeated request and the liveness checks, while the session's
 * packetReceived signal drives decoding through handlePacket.
 */
#include "network/connections/Connection.h"

#include "core/message/Message.h"
#include "core/message/MessageInfo.h"
#include "core/stream/BufferStream.h"
#include "network/time/Clock.h"
#include "network/time/Timer.h"
#include "network/transport/Packet.h"
#include "network/transport/PacketSlot.h"
#include "network/transport/PacketStream.h"
#include "network/transport/Session.h"

#include <QHostAddress>
#include <QtDebug>

namespace {

// Three 32-bit fields, the protocol version, session ID and datagram limit: 3 * 4 = 12 bytes.
const unsigned int SESSION_REQUEST_SIZE = 12;
const unsigned int SESSION_RESPONSE_MIN_SIZE = 16;
const unsigned int SESSION_DISCONNECT_SIZE = 6;
const uint16_t SESSION_DISCONNECT_REASON = 6;
const unsigned int OPCODE_SIZE = 2;

} // namespace

Connection::Connection(Clock *clock, Log *log, QObject *parent)
    : QObject(parent), m_session(nullptr), m_sessionID(SESSION_ID), m_state(eDisconnected),
      m_clock(clock), m_log(log), m_connectTimer(clock->create(CONNECT_TIMEOUT, nullptr)),
      m_requestSentAt(0)
{
    // This class's connect and disconnect hide those of QObject, so signals are wired with the
    // qualified name. The timer ends a handshake that gets no answer in time.
    QObject::connect(m_connectTimer, &Timer::elapsed, this, &Connection::disconnect);
    QObject::connect(m_clock, &Clock::ticked, this, [this] {
        repeatSessionRequest();
        checkLiveness();
    });
}

Connection::~Connection()
{
    disconnect();
}

// True for a new session means only that the request was queued; the connected signal reports
// success. During a handshake already under way the call returns false and leaves it alone.
bool Connection::connect(const QHostAddress &host, int port)
{
    if (m_state != eDisconnected)
        return m_state == eConnected;
    // The session is a child so that it cannot outlive the connection when
    // no event loop runs its deferred deletion.
    m_session = new Session(m_clock, host, port, this);
    if (!queueSessionRequest()) {
        delete m_session;
        m_session = nullptr;
        return false;
    }
    // A message fragment left over from an earlier session must not be
    // completed by this one.
    m_fragments.reset();
    m_lostReported = false;
    setState(eConnecting);
    m_connectTimer->start();
    QObject::connect(m_session, &Session::packetReceived, this, &Connection::handlePacket);
    return true;
}

bool Connection::queueSessionRequest()
{
    PacketSlot *slot = m_session->enqueueNonSeq(ePacketSessionRequest, SESSION_REQUEST_SIZE);
    if (!slot)
        return false;
    PacketStream stream(slot->packet());
    stream.writeBE32(PROTOCOL_VERSION);
    stream.writeBE32(m_sessionID);
    stream.writeBE32(MAX_DATAGRAM_LENGTH);
    slot->setReady();
    m_requestSentAt = m_clock->now();
    return true;
}

void Connection::repeatSessionRequest()
{
    // The session ticks after the connection and sends it at once.
    if (m_state == eConnecting && m_clock->now() - m_requestSentAt >= REQUEST_REPEAT_MS)
        queueSessionRequest();
}

// Looks for packets stuck behind a gap, a message stuck between fragments, and silence while an
// answer is due. A negative time from the session means that nothing is stalled or waiting.
void Connection::checkLiveness()
{
    if (m_state != eConnected)
        return;
    const int64_t now = m_clock->now();
    const int64_t stalled = m_session->stalledSince();
    if (stalled >= 0 && now - stalled >= STALL_GIVE_UP_MS) {
        reportLost("Packets waited %d ms behind a missing one.", int(now - stalled));
        return;
    }
    // The same for a message whose last fragments do not come.
    if (m_fragments.assembling() && now - m_lastFragmentAt >= STALL_GIVE_UP_MS) {
        reportLost("A message waited %d ms for its next fragment.", int(now - m_lastFragmentAt));
        return;
    }
    if (!m_watched)
        return;
    // What a busy event loop left in the socket counts before the silence does.
    m_session->receivePackets();
    // A disconnect packet among those just received ends the session and nulls the pointer.
    if (!m_session)
        return;
    const int64_t silent = now - m_session->lastReceived();
    const int64_t waiting = m_session->unacknowledgedSince();
    // Silence alone proves nothing while no answer is due. The waiting packet must have had time
    // as well: one sent just now after a long quiet spell is not overdue.
    if (waiting >= 0 && silent >= SILENCE_TIMEOUT_MS && now - waiting >= ACK_PATIENCE_MS) {
        reportLost("No answer from the server for %d ms.", int(silent));
        return;
    }
    // With nothing outstanding, a sequenced message goes out that the peer has to acknowledge,
    // which gives later checks something to judge by.
    if (waiting < 0 && silent >= KEEPALIVE_AFTER_MS)
        sendEmpty(MessageID::AckPacket);
}

// Emits lost at most once per session, since the checks would otherwise repeat it at every tick;
// connect resets the flag. The session stays open until disconnect is called.
void Connection::reportLost(const char *why, int ms)
{
    if (m_lostReported)
        return;
    m_lostReported = true;
    qDebug(why, ms);
    emit lost();
}

void Connection::disconnect()
{
    if (m_state == eDisconnected || m_state == eDisconnecting)
        return;
    const bool wasConnected = m_state == eConnected;
    setState(eDisconnecting);
    if (wasConnected) {
        PacketSlot *slot =
            m_session->enqueueNonSeq(ePacketSessionDisconnect, SESSION_DISCONNECT_SIZE);
        if (slot) {
            PacketStream stream(slot->packet());
            stream.writeBE32(m_sessionID);
            stream.writeBE16(SESSION_DISCONNECT_REASON);
            slot->setReady();
        }
    }
    // Packets the old session still delivers before it is deleted belong to
    // no session of ours any more.
    QObject::disconnect(m_session, &Session::packetReceived, this, &Connection::handlePacket);
    // Deferred, because this may run inside the session's own packetReceived signal, when
    // processPacket handles a disconnect packet.
    m_session->deleteLater();
    m_session = nullptr;
    m_fragments.reset();
    setState(eDisconnected);
    m_connectTimer->clear();
    emit disconnected();
}

NetworkResult Connection::send(Message &message)
{
    if (!m_session)
        return eNetworkUnavailable;
    MessageInfo info;
    if (!MessagePayload::findInfo(message, info))
        return eNetworkError;
    // The slot is sized and numbered before the message is written, and marked ready only once the
    // contents are complete.
    PacketSlot *slot = m_session->enqueueSeq(ePacketApplication, message.packetSize());
    if (!slot) {
        qDebug("warning: could not enqueue outgoing message 0x%x", info.code);
        return eNetworkUnavailable;
    }
    PacketStream stream(slot->packet());
    if (!MessagePayload::write(message, info, stream)) {
        // Gives the sequence number back, so the packets queued after this
        // one do not wait for a packet that never becomes ready.
        m_session->cancel(slot);
        return eNetworkError;
    }
    slot->setReady();
    return eNetworkOK;
}

NetworkResult Connection::sendEmpty(MessageID id)
{
    if (!m_session)
        return eNetworkUnavailable;
    MessageInfo info;
    if (!info.findByID(id) || !info.name)
        return eNetworkError;
    PacketSlot *slot = m_session->enqueueSeq(ePacketApplication, OPCODE_SIZE);
    if (!slot) {
        qDebug("warning: could not enqueue outgoing message 0x%x", info.code);
        return eNetworkUnavailable;
    }
    PacketStream stream(slot->packet());
    stream.writeLE16(info.code);
    slot->setReady();
    return eNetworkOK;
}

bool Connection::handleMessage(Message &)
{
    return false;
}

void Connection::handlePacket(Packet &packet)
{
    if (m_state == eConnecting) {
        handleSessionResponse(packet);
        return;
    }
    if (m_state != eConnected)
        return;
    MessageList messages;
    const NetworkResult result = processPacket(packet, messages);
    // Messages decoded before a failure are destroyed undelivered. Delivered ones are destroyed
    // right after the signal, so a receiver must not keep the reference.
    for (Message *message : messages) {
        if (result == eNetworkOK && !handleMessage(*message))
            emit messageReceived(*message);
        Message::destroy(message);
    }
}

void Connection::handleSessionResponse(Packet &packet)
{
    if (packet.type() != ePacketSessionResponse || packet.size() < SESSION_RESPONSE_MIN_SIZE)
        return;
    const unsigned char *data = packet.data();
    if (BufferStream::readBE32(data, 0) != m_sessionID)
        return;
    // Bytes 4 to 7 hold the key, and bit 0 of byte 9 turns compression on. Both are set before the
    // state changes, so that a slot which sends at once already has them in effect.
    m_session->setCRCKey(BufferStream::readBE32(data, 4));
    m_session->setCompressed((data[9] & 1) != 0);
    setState(eConnected);
    m_connectTimer->clear();
    emit connected();
}

NetworkResult Connection::processPacket(Packet &packet, MessageList &messages)
{
    const uint16_t type = packet.type();
    // A type above 0xFF is itself the application opcode with its bytes swapped: 0x1234 stands for
    // opcode 0x3412. The data is then the body alone, hence readBody instead of read.
    if (type > 0x00FF) {
        const unsigned short opcode = BufferStream::swap16(type);
        MessageInfo info;
        if (!info.findByCode(opcode))
            return dropPacket(packet);
        if (!MessagePayload::readBody(opcode, packet.data(), packet.size(), messages)) {
            reportUndecodable(opcode);
            return dropPacket(packet);
        }
        return eNetworkOK;
    }
    switch (type) {
    case ePacketSessionDisconnect:
        disconnect();
        return eNetworkUnavailable;
    case ePacketApplication:
        if (!MessagePayload::read(packet.data(), packet.size(), messages)) {
            if (packet.size() >= OPCODE_SIZE)
                reportUndecodable(BufferStream::readLE16(packet.data(), 0));
            return dropPacket(packet);
        }
        return eNetworkOK;
    case ePacketFragment: {
        m_lastFragmentAt = m_clock->now();
        if (!m_fragments.addFragment(packet))
            return dropPacket(packet);
        // The message list is still empty here, so handlePacket delivers nothing until the last
        // fragment arrives.
        if (!m_fragments.complete())
            return eNetworkPending;
        Packet assembled;
        m_fragments.assemble(assembled);
        if (!MessagePayload::read(assembled.data(), assembled.size(), messages)) {
            if (assembled.size() >= OPCODE_SIZE)
                reportUndecodable(BufferStream::readLE16(assembled.data(), 0));
            return dropPacket(assembled);
        }
        return eNetworkOK;
    }
    default:
        qDebug("Unexpected session packet: 0x%x", type);
        return dropPacket(packet);
    }
}

// Emits only for opcodes that the message table knows; for others the log line of dropPacket is
// the sole trace.
void Connection::reportUndecodable(unsigned short opcode)
{
    MessageInfo info;
    if (info.findByCode(opcode))
        emit messageUndecodable(info.id);
}

NetworkResult Connection::dropPacket(Packet &packet)
{
    qDebug("warning: dropping packet (type=0x%d, seq=%d, size=%d)", int(packet.type()),
           int(packet.seqNum()), int(packet.size()));
    return eNetworkError;
}

void Connection::setState(ConnectionState state)
{
    if (state == m_state)
        return;
    // Assigned before the signal, so that a slot which calls back into the connection meets the
    // new state.
    m_state = state;
    emit stateChanged(state);
}
