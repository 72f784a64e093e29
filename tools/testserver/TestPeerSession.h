#ifndef TARVANE_TOOLS_TESTSERVER_TESTPEERSESSION_H
#define TARVANE_TOOLS_TESTSERVER_TESTPEERSESSION_H

#include "tools/testserver/TestSessionCodec.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QStringList>
#include <QVector>

#include <deque>

// The server's side of one session: sequencing and reordering of what the
// client sends, fragment reassembly, acknowledgements both ways and the
// retransmission of what the client has not acknowledged. It does no I/O:
// datagrams to write pile up in outgoing(), application payloads received in
// order in delivered(), diagnostics in notes().
class TestPeerSession
{
public:
    // Sequenced packets held ahead of a gap.
    static constexpr int RECEIVE_WINDOW = 256;
    // Sequenced packets in flight at once. The client's receive queue holds 256,
    // and it acknowledges only on its tick, so we stay well inside that; the rest
    // waits here for acknowledgements.
    static constexpr int SEND_WINDOW = 128;
    // Unacknowledged packets are sent again after this long.
    static constexpr qint64 RETRANSMIT_MS = 500;
    // Spacing of our own requests for a missing packet.
    static constexpr qint64 OUT_OF_ORDER_MS = 100;
    // Largest message the client may send in fragments.
    static constexpr quint32 MAX_MESSAGE = 1 << 20;
    // A session that hears nothing from its client for this long is dropped:
    // a client that vanished without a disconnect would otherwise be sent
    // ever more retransmissions.
    static constexpr qint64 IDLE_TIMEOUT_MS = 30000;
    // A session whose client has sent nothing valid since the response (a request that
    // came from anywhere, or a flood) is dropped much sooner.
    static constexpr qint64 HANDSHAKE_TIMEOUT_MS = 3000;
    // Nesting of Combined packets accepted.
    static constexpr int MAX_COMBINED_DEPTH = 4;
    // Bytes of packets held ahead of a gap; what would go beyond waits for a resend.
    static constexpr int MAX_HELD_BYTES = 256 * 1024;

    TestPeerSession(const QHostAddress &address, quint16 port, quint32 sessionID, quint32 key,
                    bool compression, quint32 maxDatagram, qint64 now = 0);

    QHostAddress address() const { return m_address; }
    quint16 port() const { return m_port; }
    quint32 sessionID() const { return m_sessionID; }
    quint32 key() const { return m_key; }
    bool compression() const { return m_compression; }
    bool closed() const { return m_closed; }
    // The client has sent a datagram under the session's key: it got the response.
    bool established() const { return m_established; }
    qint64 openedAt() const { return m_openedAt; }
    // The datagram that answered the session request, to send again when
    // the client repeats the request.
    const QByteArray &response() const { return m_response; }

    // Packs what is sent together into Combined packets where it fits.
    void setCombining(bool combining) { m_combining = combining; }
    // False: nothing is sent twice.
    void setResending(bool resending) { m_resending = resending; }
    // False: the session ends without telling the client.
    void setSendingDisconnect(bool sending) { m_sendingDisconnect = sending; }

    // Handles one received datagram; false when it was rejected.
    bool receive(const QByteArray &datagram, qint64 now);
    // Queues one application payload as one packet or as fragments.
    void send(const QByteArray &payload, qint64 now);
    // Sends again what stayed unacknowledged for RETRANSMIT_MS; closes the
    // session when the client has been silent for IDLE_TIMEOUT_MS.
    void tick(qint64 now);
    // A repeated session request counts as a sign of life.
    void touch(qint64 now) { m_lastHeard = now; }
    // Tells the client the session is over.
    void disconnect();
    // Disconnects once the client has acknowledged everything sent so far.
    void disconnectWhenAcknowledged();

    QVector<QByteArray> takeOutgoing();
    QVector<QByteArray> takeDelivered();
    QStringList takeNotes();

    int duplicates() const { return m_duplicates; }
    int unacknowledged() const { return static_cast<int>(m_unacked.size()); }
    // Sequenced packets waiting for room in the send window.
    int waiting() const { return static_cast<int>(m_waiting.size()); }

private:
    // A packet both as its own datagram and as a sub-packet of a Combined one.
    struct Outgoing
    {
        QByteArray datagram;
        QByteArray subPacket;
    };

    struct SentPacket
    {
        quint16 seqNum;
        Outgoing packet;
        qint64 sentAt;
    };

    void handle(const TestDatagram &packet, qint64 now, int depth);
    void handleSequenced(const TestDatagram &packet, qint64 now);
    void accept(const TestDatagram &packet);
    void addFragment(const QByteArray &data);
    void acknowledged(quint16 seqNum, qint64 now);
    void resendFrom(quint16 seqNum, qint64 now);
    void sendSequenced(quint16 type, const QByteArray &payload, qint64 now);
    void sendUnsequenced(quint16 type, const QByteArray &payload);
    void closeIfAcknowledged();
    Outgoing build(quint16 type, bool withSeqNum, quint16 seqNum, const QByteArray &payload) const;

    QHostAddress m_address;
    quint16 m_port;
    quint32 m_sessionID;
    quint32 m_key;
    bool m_compression;
    quint32 m_maxDatagram;
    QByteArray m_response;
    bool m_closed = false;
    bool m_closeWhenAcknowledged = false;
    qint64 m_lastHeard;
    qint64 m_openedAt;
    bool m_established = false;

    quint16 m_nextReceiveSeq = 0;
    bool m_receivedAny = false;
    bool m_ackDue = false;
    QMap<quint16, TestDatagram> m_held;
    int m_heldBytes = 0;
    qint64 m_lastOutOfOrder = -OUT_OF_ORDER_MS;

    QByteArray m_fragments;
    quint32 m_fragmentTotal = 0;
    bool m_assembling = false;

    quint16 m_nextSendSeq = 0;
    std::deque<SentPacket> m_unacked;
    std::deque<SentPacket> m_waiting;

    bool m_combining = false;
    bool m_resending = true;
    bool m_sendingDisconnect = true;
    QVector<Outgoing> m_outgoing;
    QVector<QByteArray> m_delivered;
    QStringList m_notes;
    int m_duplicates = 0;
};

#endif
