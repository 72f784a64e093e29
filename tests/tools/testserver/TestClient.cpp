/*
 * Speaks the client side of the session protocol for the server tests. Outgoing messages are
 * serialised, numbered, encoded and kept until an acknowledgement removes them. Incoming datagrams
 * are read only while pumping: the first valid session response supplies the key and format, and
 * later ones are decoded, put in order, joined from fragments and queued as payloads for the wait
 * methods. The session has to be connected before anything else is encoded, because the key goes
 * into each packet.
 */
#include "TestClient.h"

#include "tools/testserver/TestSessionCodec.h"

#include "core/message/Message.h"
#include "core/message/MessageInfo.h"
#include "core/message/MessagePayload.h"
#include "core/stream/BufferStream.h"

#include <QCoreApplication>
#include <QNetworkDatagram>

TestClient::TestClient(quint16 serverPort) : m_serverPort(serverPort)
{
    m_socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
}

// Events are processed before the socket is read, so that an in-process server can answer within
// the same round. What arrives during the last wait stays in the socket until the next pump.
bool TestClient::pumpUntil(const std::function<bool()> &done, int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        QCoreApplication::processEvents();
        readSocket();
        if (done())
            return true;
        m_socket.waitForReadyRead(2);
    }
    return false;
}

void TestClient::pump(int rounds)
{
    pumpUntil([]() { return false; }, rounds);
}

void TestClient::sendRaw(const QByteArray &datagram)
{
    m_socket.writeDatagram(datagram, QHostAddress::LocalHost, m_serverPort);
}

// Encoded with key 0 and no compression, since both are only learned from the response. It has no
// sequence number and is not kept for resending.
void TestClient::requestSession(quint32 sessionID, quint32 maxLength)
{
    QByteArray payload;
    TestSessionCodec::appendBE32(payload, 2);
    TestSessionCodec::appendBE32(payload, sessionID);
    TestSessionCodec::appendBE32(payload, maxLength);
    sendRaw(
        TestSessionCodec::encode(TestSessionCodec::eSessionRequest, false, 0, payload, 0, false));
}

bool TestClient::connect(int attempts, quint32 sessionID)
{
    for (int attempt = 0; attempt < attempts && !m_connected; ++attempt) {
        requestSession(sessionID);
        pumpUntil([this]() { return m_connected; }, 10);
    }
    return m_connected;
}

QByteArray TestClient::preparePayload(const QByteArray &payload)
{
    // The number is taken when the packet is built, not when it is sent, so callers can send
    // packets out of order. It wraps from 65535 to 0.
    const quint16 seq = m_nextSendSeq++;
    const QByteArray datagram = TestSessionCodec::encode(TestSessionCodec::eApplication, true, seq,
                                                         payload, m_key, m_compression);
    // Kept in its encoded form, so a resend is the same bytes.
    m_unacked.insert(seq, datagram);
    return datagram;
}

QByteArray TestClient::sendPayload(const QByteArray &payload)
{
    const QByteArray datagram = preparePayload(payload);
    sendRaw(datagram);
    return datagram;
}

QByteArray TestClient::sendMessage(Message &message)
{
    const QByteArray datagram = prepareMessage(message);
    if (!datagram.isEmpty())
        sendRaw(datagram);
    return datagram;
}

// Returns an empty array when the message is unknown or cannot be written. Both exits come before
// preparePayload(), so a failure leaves no gap in the sequence.
QByteArray TestClient::prepareMessage(Message &message)
{
    MessageInfo info;
    if (!MessagePayload::findInfo(message, info))
        return QByteArray();
    QByteArray payload(static_cast<int>(message.packetSize()), '\0');
    BufferStream stream(reinterpret_cast<unsigned char *>(payload.data()),
                        static_cast<unsigned int>(payload.size()));
    if (!MessagePayload::write(message, info, stream))
        return QByteArray();
    return preparePayload(payload);
}

QByteArray TestClient::sendEmpty(quint16 opcode)
{
    QByteArray payload;
    // Low byte first, unlike the big-endian session fields: 0x0102 goes out as 02 01.
    // waitForPayload() reads it back the same way.
    payload.append(static_cast<char>(opcode & 0xff));
    payload.append(static_cast<char>(opcode >> 8));
    return sendPayload(payload);
}

void TestClient::resendUnacknowledged()
{
    for (const QByteArray &datagram : qAsConst(m_unacked))
        sendRaw(datagram);
}

bool TestClient::waitForPayload(quint16 opcode, QByteArray &payload, int rounds)
{
    const auto find = [this, opcode, &payload]() {
        for (int i = 0; i < m_payloads.size(); ++i) {
            const QByteArray &p = m_payloads[i];
            if (p.size() >= 2 &&
                (static_cast<quint8>(p[0]) | (static_cast<quint8>(p[1]) << 8)) == opcode) {
                // The copy has to come before the removal, because p refers to an element of the
                // list that is about to be shortened.
                payload = p;
                m_payloads.remove(0, i + 1);
                return true;
            }
        }
        return false;
    };
    return pumpUntil(find, rounds);
}

// Succeeds only if the payload decodes to exactly one message, which the caller then owns.
// Otherwise any decoded messages are destroyed here, and the payload is gone from the queue either
// way.
std::unique_ptr<Message> TestClient::waitForMessage(quint16 opcode, int rounds)
{
    QByteArray payload;
    if (!waitForPayload(opcode, payload, rounds))
        return nullptr;
    MessageList messages;
    const bool ok = MessagePayload::read(reinterpret_cast<unsigned char *>(payload.data()),
                                         static_cast<unsigned int>(payload.size()), messages);
    std::unique_ptr<Message> result;
    if (ok && messages.size() == 1)
        result.reset(messages[0]);
    else
        for (Message *message : messages)
            Message::destroy(message);
    return result;
}

void TestClient::readSocket()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (!datagram.isValid())
            break;
        m_datagrams.append(datagram.data());
        handleDatagram(datagram.data());
    }
}

void TestClient::handleDatagram(const QByteArray &datagram)
{
    // Until the session exists only its response matters; anything else is dropped because there
    // is no key to decode it with.
    if (!m_connected) {
        if (datagram.size() >= 18 && TestSessionCodec::readBE16(datagram, 0) == 2 &&
            TestSessionCodec::readBE32(datagram, 2) == SESSION_ID) {
            m_response = datagram;
            m_key = TestSessionCodec::readBE32(datagram, 6);
            m_compression = (static_cast<quint8>(datagram[11]) & 1) != 0;
            m_connected = true;
        }
        return;
    }
    TestDatagram packet;
    QString error;
    if (!TestSessionCodec::decode(datagram, m_key, m_compression, packet, error))
        return;
    // Cleared for each datagram and set by any sequenced packet inside it, so a combined datagram
    // is answered by a single acknowledgement.
    m_ackDue = false;
    handlePacket(packet.type, packet.hasSeqNum, packet.seqNum, packet.payload);
    // Acknowledges the last packet received in order, which covers all before it. While the next
    // expected number is still 0 there is nothing to acknowledge, and subtracting 1 would give
    // 65535.
    if (m_ackDue && m_autoAck && m_nextReceiveSeq != 0) {
        QByteArray ack;
        TestSessionCodec::appendBE16(ack, static_cast<quint16>(m_nextReceiveSeq - 1));
        sendRaw(
            TestSessionCodec::encode(TestSessionCodec::eAck, false, 0, ack, m_key, m_compression));
    }
}

void TestClient::handlePacket(quint16 type, bool hasSeq, quint16 seq, const QByteArray &payload)
{
    switch (type) {
    case TestSessionCodec::eCombined: {
        QVector<QByteArray> subs;
        TestSessionCodec::splitCombined(payload, subs);
        for (const QByteArray &bytes : subs) {
            TestDatagram sub;
            if (TestSessionCodec::decodeSubPacket(bytes, sub))
                handlePacket(sub.type, sub.hasSeqNum, sub.seqNum, sub.payload);
        }
        return;
    }
    case TestSessionCodec::eAck:
        if (payload.size() >= 2) {
            const quint16 acked = TestSessionCodec::readBE16(payload, 0);
            // An acknowledgement covers its own number and those before it, with the 16-bit wrap
            // taken into account. For acked = 1, key 65535 gives 2 and is erased, while key 2
            // gives 65535 and stays.
            for (auto it = m_unacked.begin(); it != m_unacked.end();)
                it = static_cast<quint16>(acked - it.key()) < 0x8000 ? m_unacked.erase(it)
                                                                     : std::next(it);
        }
        return;
    case TestSessionCodec::eOutOfOrder:
        if (payload.size() >= 2)
            m_outOfOrder.append(TestSessionCodec::readBE16(payload, 0));
        return;
    case TestSessionCodec::eSessionDisconnect:
        m_disconnected = true;
        return;
    default:
        break;
    }
    if (!hasSeq)
        return;
    // Set before the duplicate check, so a repeated packet is acknowledged again in case the first
    // acknowledgement was lost.
    m_ackDue = true;
    // The distance wraps at 16 bits. With 5 expected, number 7 is 2 ahead and is held, while the
    // old number 4 gives 65535 and counts as a duplicate, like anything 256 or more ahead.
    const quint16 ahead = static_cast<quint16>(seq - m_nextReceiveSeq);
    if (ahead >= 256 || (ahead > 0 && m_held.contains(seq))) {
        ++m_duplicates;
        return;
    }
    if (ahead > 0) {
        m_held.insert(seq, qMakePair(type, payload));
        return;
    }
    accept(type, payload);
    // The packet just accepted may have closed a gap, so held packets follow for as long as the
    // numbers run on.
    while (m_held.contains(m_nextReceiveSeq)) {
        const auto held = m_held.take(m_nextReceiveSeq);
        accept(held.first, held.second);
    }
}

// Moves the expected number on, so it may only be called for the packet that is next in order.
// Anything but an application packet is taken as a fragment.
void TestClient::accept(quint16 type, const QByteArray &payload)
{
    ++m_nextReceiveSeq;
    if (type == TestSessionCodec::eApplication) {
        m_payloads.append(payload);
        return;
    }
    QByteArray data = payload;
    if (!m_assembling) {
        if (data.size() < 4)
            return;
        // The first fragment begins with the total length. With a total of 10 and 6 data bytes in
        // it, assembly waits until a second fragment brings the other 4.
        m_fragmentTotal = TestSessionCodec::readBE32(data, 0);
        data.remove(0, 4);
        m_fragments.clear();
        m_assembling = true;
    }
    m_fragments.append(data);
    if (static_cast<quint32>(m_fragments.size()) >= m_fragmentTotal) {
        m_payloads.append(m_fragments.left(static_cast<int>(m_fragmentTotal)));
        m_assembling = false;
    }
}
