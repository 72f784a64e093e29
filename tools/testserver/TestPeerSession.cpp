/*
 * Runs the reliable session with one client, without a socket or clock of its own: datagrams and
 * times are passed in, and the caller collects outgoing datagrams, whole messages and notes
 * through the take methods. receive decodes a datagram, puts sequenced packets in order, joins
 * fragments and queues one acknowledgement. send numbers packets and keeps each until it is
 * acknowledged, in m_unacked within the send window and in m_waiting beyond it. tick has to be
 * called regularly, since timeouts and timed resends happen only there. Once m_closed is set, the
 * outgoing queue may still hold a final disconnect.
 */
#include "tools/testserver/TestPeerSession.h"

TestPeerSession::TestPeerSession(const QHostAddress &address, quint16 port, quint32 sessionID,
                                 quint32 key, bool compression, quint32 maxDatagram, qint64 now)
    : m_address(address), m_port(port), m_sessionID(sessionID), m_key(key),
      m_compression(compression), m_maxDatagram(maxDatagram), m_lastHeard(now), m_openedAt(now)
{
    m_response = TestSessionCodec::sessionResponse(sessionID, key, compression, maxDatagram);
}

bool TestPeerSession::receive(const QByteArray &datagram, qint64 now)
{
    TestDatagram packet;
    QString error;
    if (!TestSessionCodec::decode(datagram, m_key, m_compression, packet, error)) {
        // A rejected datagram leaves m_lastHeard and m_established alone, so unreadable traffic
        // neither keeps the session alive nor completes its handshake.
        m_notes.append(QStringLiteral("rejected datagram: %1").arg(error));
        return false;
    }
    m_lastHeard = now;
    m_established = true;
    handle(packet, now, 0);
    // One acknowledgement covers the whole datagram, even when a Combined packet brought several
    // sequenced ones. It names the last packet received in order, and the cast wraps 0 - 1 to
    // 65535. Until a packet has been accepted there is no such number, hence m_receivedAny.
    if (m_ackDue && m_receivedAny) {
        QByteArray payload;
        TestSessionCodec::appendBE16(payload, static_cast<quint16>(m_nextReceiveSeq - 1));
        sendUnsequenced(TestSessionCodec::eAck, payload);
    }
    m_ackDue = false;
    return true;
}

void TestPeerSession::handle(const TestDatagram &packet, qint64 now, int depth)
{
    switch (packet.type) {
    case TestSessionCodec::eCombined: {
        // Combined packets can hold further ones, so the depth limit bounds the recursion that a
        // single datagram can cause.
        if (depth >= MAX_COMBINED_DEPTH) {
            m_notes.append(QStringLiteral("Combined packets nested too deep"));
            return;
        }
        QVector<QByteArray> subPackets;
        if (!TestSessionCodec::splitCombined(packet.payload, subPackets))
            m_notes.append(QStringLiteral("Combined packet cut short"));
        for (const QByteArray &bytes : subPackets) {
            TestDatagram sub;
            if (TestSessionCodec::decodeSubPacket(bytes, sub))
                handle(sub, now, depth + 1);
            else
                m_notes.append(QStringLiteral("unreadable sub-packet"));
        }
        return;
    }
    case TestSessionCodec::eAck:
        if (packet.payload.size() >= 2)
            acknowledged(TestSessionCodec::readBE16(packet.payload, 0), now);
        return;
    case TestSessionCodec::eOutOfOrder:
        if (packet.payload.size() >= 2)
            resendFrom(TestSessionCodec::readBE16(packet.payload, 0), now);
        return;
    case TestSessionCodec::eSessionDisconnect:
        // Another session's disconnect, sent from this port before, must not end this one.
        if (packet.payload.size() < 4 ||
            TestSessionCodec::readBE32(packet.payload, 0) != m_sessionID) {
            m_notes.append(QStringLiteral("session disconnect for another session ignored"));
            return;
        }
        m_notes.append(QStringLiteral("session disconnect"));
        m_closed = true;
        return;
    case TestSessionCodec::eApplication:
    case TestSessionCodec::eFragment:
        if (packet.hasSeqNum)
            handleSequenced(packet, now);
        return;
    default:
        m_notes.append(QStringLiteral("unexpected session packet 0x%1").arg(packet.type, 0, 16));
        return;
    }
}

void TestPeerSession::handleSequenced(const TestDatagram &packet, qint64 now)
{
    // Every copy is acknowledged again: the client sends a copy when our
    // last acknowledgement was lost.
    m_ackDue = true;
    // The unsigned 16-bit distance works across the wrap: when 65534 is expected, packet 1 is 3
    // ahead, while packet 65533 gives 65535. Distances from 0x8000 up therefore mean a packet
    // behind the expected one.
    const quint16 ahead = static_cast<quint16>(packet.seqNum - m_nextReceiveSeq);
    if (ahead >= RECEIVE_WINDOW && ahead < 0x8000) {
        m_notes.append(
            QStringLiteral("packet %1 beyond the receive window dropped").arg(packet.seqNum));
        return;
    }
    // Packets ahead of the window have already returned, so a distance this large now means one
    // that was accepted earlier. The second test finds copies of packets still held behind a gap.
    if (ahead >= RECEIVE_WINDOW || (ahead > 0 && m_held.contains(packet.seqNum))) {
        ++m_duplicates;
        m_notes.append(QStringLiteral("Ignoring duplicate of packet %1.").arg(packet.seqNum));
        return;
    }
    if (ahead > 0) {
        const int size = packet.payload.size();
        // The window limits how many packets are held, this limits their bytes. A packet dropped
        // here is not covered by the acknowledgement, which names only the last one in order, so
        // the client still has it outstanding.
        if (m_heldBytes + size > MAX_HELD_BYTES) {
            m_notes.append(QStringLiteral("packet %1 dropped: too much held ahead of a gap")
                               .arg(packet.seqNum));
            return;
        }
        m_heldBytes += size;
        m_held.insert(packet.seqNum, packet);
        // Asks for the first missing packet, at most once per OUT_OF_ORDER_MS, since every packet
        // behind one gap would otherwise repeat the request.
        if (now - m_lastOutOfOrder >= OUT_OF_ORDER_MS) {
            m_lastOutOfOrder = now;
            QByteArray payload;
            TestSessionCodec::appendBE16(payload, m_nextReceiveSeq);
            sendUnsequenced(TestSessionCodec::eOutOfOrder, payload);
        }
        return;
    }
    accept(packet);
    // The packet that fills a gap releases those held behind it. With 5 expected and 6, 7 and 9
    // held, the arrival of 5 hands on 5, 6 and 7, and 9 stays until 8 comes. Each packet is copied
    // out before the erase ends its iterator.
    auto next = m_held.find(m_nextReceiveSeq);
    while (next != m_held.end()) {
        const TestDatagram held = next.value();
        m_heldBytes -= held.payload.size();
        m_held.erase(next);
        accept(held);
        next = m_held.find(m_nextReceiveSeq);
    }
}

void TestPeerSession::accept(const TestDatagram &packet)
{
    m_receivedAny = true;
    // Advances even when addFragment then refuses the data, so a bad message cannot stall the
    // packets after it. Callers must pass only the packet that is next in order.
    ++m_nextReceiveSeq;
    if (packet.type == TestSessionCodec::eApplication)
        m_delivered.append(packet.payload);
    else
        addFragment(packet.payload);
}

void TestPeerSession::addFragment(const QByteArray &data)
{
    QByteArray bytes = data;
    if (!m_assembling) {
        // The first fragment of a message starts with the total length in four big-endian bytes,
        // which are not counted in that total.
        if (bytes.size() < 4) {
            m_notes.append(QStringLiteral("first fragment without total length"));
            return;
        }
        m_fragmentTotal = TestSessionCodec::readBE32(bytes, 0);
        // Checked before anything is collected, so the announced length bounds the memory a
        // message can take.
        if (m_fragmentTotal > MAX_MESSAGE) {
            m_notes.append(
                QStringLiteral("fragmented message of %1 bytes refused").arg(m_fragmentTotal));
            return;
        }
        bytes.remove(0, 4);
        m_fragments.clear();
        m_assembling = true;
    }
    if (static_cast<quint32>(m_fragments.size() + bytes.size()) > m_fragmentTotal) {
        m_notes.append(QStringLiteral("fragment beyond the announced %1 bytes dropped the message")
                           .arg(m_fragmentTotal));
        m_fragments.clear();
        m_assembling = false;
        return;
    }
    m_fragments.append(bytes);
    // No fragment is marked as last; the message is complete when the collected bytes reach the
    // total exactly. It joins the same queue as unfragmented messages, in order of completion.
    if (static_cast<quint32>(m_fragments.size()) == m_fragmentTotal) {
        m_delivered.append(m_fragments);
        m_fragments.clear();
        m_assembling = false;
    }
}

void TestPeerSession::acknowledged(quint16 seqNum, qint64 now)
{
    // An acknowledgement covers all earlier packets too: with 4, 5 and 6 outstanding, 5 leaves
    // only 6. The number is looked up first, so one that is not outstanding removes nothing. The
    // return at the end is required, because the pops remove the very element the loop stands on.
    for (const SentPacket &sent : m_unacked) {
        if (sent.seqNum != seqNum)
            continue;
        while (m_unacked.front().seqNum != seqNum)
            m_unacked.pop_front();
        m_unacked.pop_front();
        while (!m_waiting.empty() && m_unacked.size() < size_t(SEND_WINDOW)) {
            SentPacket next = m_waiting.front();
            m_waiting.pop_front();
            // Waiting packets were stamped when queued. Without a fresh time, tick could take one
            // for overdue right after its first sending.
            next.sentAt = now;
            m_outgoing.append(next.packet);
            m_unacked.push_back(next);
        }
        closeIfAcknowledged();
        return;
    }
}

void TestPeerSession::resendFrom(quint16 seqNum, qint64 now)
{
    if (!m_resending)
        return;
    // Each packet goes again at most once per OUT_OF_ORDER_MS, however many requests come:
    // a stream of small requests must not draw a stream of whole windows.
    bool found = false;
    // Relies on m_unacked being in sending order: the named packet and those after it are resent,
    // and a number not in the list sends nothing.
    for (SentPacket &sent : m_unacked) {
        found = found || sent.seqNum == seqNum;
        if (!found || now - sent.sentAt < OUT_OF_ORDER_MS)
            continue;
        m_outgoing.append(sent.packet);
        sent.sentAt = now;
    }
}

void TestPeerSession::send(const QByteArray &payload, qint64 now)
{
    const int room = static_cast<int>(m_maxDatagram) - TestSessionCodec::OVERHEAD;
    if (payload.size() <= room) {
        sendSequenced(TestSessionCodec::eApplication, payload, now);
        return;
    }
    // With room for 500 bytes, a payload of 1200 goes out as the length and 496 bytes, then 500,
    // then 204. The length takes its four bytes from the first fragment's room, which is why the
    // loop starts at room - 4.
    QByteArray first;
    TestSessionCodec::appendBE32(first, static_cast<quint32>(payload.size()));
    first.append(payload.left(room - 4));
    sendSequenced(TestSessionCodec::eFragment, first, now);
    for (int pos = room - 4; pos < payload.size(); pos += room)
        sendSequenced(TestSessionCodec::eFragment, payload.mid(pos, room), now);
}

void TestPeerSession::tick(qint64 now)
{
    // Counts from the opening of the session, while the idle limit below counts from the last
    // readable datagram. Both come before the m_resending test, so they work with resending off,
    // and both close without telling the client.
    if (!m_established && now - m_openedAt >= HANDSHAKE_TIMEOUT_MS) {
        m_notes.append(QStringLiteral("handshake not completed"));
        m_closed = true;
        return;
    }
    if (now - m_lastHeard >= IDLE_TIMEOUT_MS) {
        m_notes.append(QStringLiteral("session timed out"));
        m_closed = true;
        return;
    }
    if (!m_resending)
        return;
    // Each packet has its own timer. Those in m_waiting are left out because they have not been
    // sent yet.
    for (SentPacket &sent : m_unacked) {
        if (now - sent.sentAt < RETRANSMIT_MS)
            continue;
        m_outgoing.append(sent.packet);
        sent.sentAt = now;
    }
}

void TestPeerSession::disconnectWhenAcknowledged()
{
    m_closeWhenAcknowledged = true;
    // Closes at once when nothing is outstanding; otherwise acknowledged() tries again after each
    // acknowledgement that removes packets.
    closeIfAcknowledged();
}

void TestPeerSession::closeIfAcknowledged()
{
    if (m_closeWhenAcknowledged && !m_closed && m_unacked.empty() && m_waiting.empty())
        disconnect();
}

void TestPeerSession::disconnect()
{
    // The session ends on this side either way; only the packet to the client is left out.
    if (!m_sendingDisconnect) {
        m_notes.append(QStringLiteral("session disconnect withheld"));
        m_closed = true;
        return;
    }
    QByteArray payload;
    TestSessionCodec::appendBE32(payload, m_sessionID);
    TestSessionCodec::appendBE16(payload, 6);
    // Sent outside the sequence, so it is never repeated if lost. It waits in m_outgoing, and the
    // caller must still collect it after the session has closed.
    sendUnsequenced(TestSessionCodec::eSessionDisconnect, payload);
    m_closed = true;
}

void TestPeerSession::sendSequenced(quint16 type, const QByteArray &payload, qint64 now)
{
    // The number is taken before the window is checked, so packets that have to wait keep their
    // place in the stream. It wraps from 65535 to 0.
    const quint16 seqNum = m_nextSendSeq++;
    const Outgoing packet = build(type, true, seqNum, payload);
    if (m_unacked.size() >= size_t(SEND_WINDOW)) {
        m_waiting.push_back({seqNum, packet, now});
        return;
    }
    m_outgoing.append(packet);
    m_unacked.push_back({seqNum, packet, now});
}

void TestPeerSession::sendUnsequenced(quint16 type, const QByteArray &payload)
{
    m_outgoing.append(build(type, false, 0, payload));
}

TestPeerSession::Outgoing TestPeerSession::build(quint16 type, bool withSeqNum, quint16 seqNum,
                                                 const QByteArray &payload) const
{
    // Both forms are built now because takeOutgoing decides only later whether the packet travels
    // alone or inside a Combined one. A resend reuses the same bytes and number.
    Outgoing packet;
    packet.datagram =
        TestSessionCodec::encode(type, withSeqNum, seqNum, payload, m_key, m_compression);
    packet.subPacket = TestSessionCodec::encodeSubPacket(type, withSeqNum, seqNum, payload);
    return packet;
}

QVector<QByteArray> TestPeerSession::takeOutgoing()
{
    QVector<Outgoing> pending;
    pending.swap(m_outgoing);
    QVector<QByteArray> out;
    if (!m_combining) {
        for (const Outgoing &packet : qAsConst(pending))
            out.append(packet.datagram);
        return out;
    }
    // Runs of sub-packets that fit one datagram, each at most 255 bytes.
    const int room = static_cast<int>(m_maxDatagram) - TestSessionCodec::OVERHEAD;
    QVector<int> group;
    int groupSize = 0;
    const auto flushGroup = [&]() {
        // A lone packet uses its ready datagram and is spared the Combined wrapper; an empty group
        // adds nothing.
        if (group.size() == 1)
            out.append(pending[group.first()].datagram);
        else if (group.size() > 1) {
            QVector<QByteArray> subs;
            for (int index : qAsConst(group))
                subs.append(pending[index].subPacket);
            out.append(TestSessionCodec::encode(TestSessionCodec::eCombined, false, 0,
                                                TestSessionCodec::encodeCombined(subs), m_key,
                                                m_compression));
        }
        group.clear();
        groupSize = 0;
    };
    for (int i = 0; i < pending.size(); ++i) {
        // The extra byte is the length that precedes each sub-packet, so the limit of 256 below
        // stands for 255 bytes of content.
        const int size = pending[i].subPacket.size() + 1;
        if (size > 256) {
            // The group collected so far has to leave first, or the large packet would overtake
            // it.
            flushGroup();
            out.append(pending[i].datagram);
            continue;
        }
        // With room for 500, sizes 200 and 250 share a datagram and a following 100 starts the
        // next.
        if (groupSize + size > room)
            flushGroup();
        group.append(i);
        groupSize += size;
    }
    flushGroup();
    return out;
}

QVector<QByteArray> TestPeerSession::takeDelivered()
{
    QVector<QByteArray> out;
    // The swap leaves the queue empty, so each message is handed out once.
    out.swap(m_delivered);
    return out;
}

QStringList TestPeerSession::takeNotes()
{
    QStringList out;
    out.swap(m_notes);
    return out;
}
