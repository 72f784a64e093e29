#ifndef TARVANE_NETWORK_SESSION_H
#define TARVANE_NETWORK_SESSION_H

#include "network/transport/NetworkResult.h"
#include "network/transport/PacketType.h"

#include <QObject>

#include <cstdint>

class Clock;
class Datagram;
class Deflater;
class Packet;
class PacketQueue;
class PacketSlot;
class QHostAddress;
class QUdpSocket;
class Timer;

// One sequenced UDP session with one server: orders, delivers and
// acknowledges what arrives, and transmits what the layer above queues.
class Session : public QObject
{
    Q_OBJECT

public:
    static const int m_maxDatagramBatch = 64;
    static const unsigned int RECEIVE_BUFFER_SIZE = 131072;
    static const unsigned int SEND_BUFFER_SIZE = 4096;
    // Room for type, flag, sequence number and checksum around a payload.
    static const unsigned int MAX_PAYLOAD_SIZE = SEND_BUFFER_SIZE - 7;
    static const int STALL_INTERVAL_MS = 100;
    // A sent packet still unacknowledged after this long is sent again.
    static const int RETRANSMIT_INTERVAL_MS = 500;
    // A lone delivered packet is acknowledged after this long when nothing follows it.
    static const int LONE_ACK_DELAY_MS = 30;
    // A held packet is sent again for an out-of-order request at most this often.
    static const int OUT_OF_ORDER_RESEND_MS = 100;
    // Each kind of transport diagnostic reaches the debug output at most this often.
    static const int DIAGNOSTIC_INTERVAL_MS = 1000;

    Session(Clock *clock, const QHostAddress &host, int port, QObject *parent = nullptr);
    ~Session() override;

    bool compressed() const { return m_compressed; }
    void setCompressed(bool compressed) { m_compressed = compressed; }
    uint32_t CRCKey() const { return m_CRCKey; }
    void setCRCKey(unsigned int key) { m_CRCKey = key; }
    uint16_t nextReceiveSeq() const { return m_nextReceiveSeq; }
    uint16_t nextSendSeq() const { return m_nextSendSeq; }
    quint16 localPort() const;
    // Clock time of the last datagram that passed its checks; the session's creation
    // before the first.
    int64_t lastReceived() const { return m_lastReceived; }
    // Clock time at which the oldest packet still waiting for the peer's acknowledgement
    // was first sent; -1 when none waits.
    int64_t unacknowledgedSince() const;
    // Clock time since when received packets have waited behind the same missing one; -1
    // when none waits.
    int64_t stalledSince() const { return m_stalledSince; }

    // A slot with a zero-filled packet of that type and size, to be filled
    // and made Ready; null when the queue is full or the payload cannot fit
    // in one datagram.
    PacketSlot *enqueueSeq(PacketType type, unsigned int size);
    PacketSlot *enqueueNonSeq(PacketType type, unsigned int size);
    // Takes back the slot most recently returned by enqueueSeq or
    // enqueueNonSeq while it is not Ready yet, so that a packet that could
    // not be filled leaves no gap in the sequence.
    bool cancel(PacketSlot *slot);

    NetworkResult send(Packet &packet);
    // Handles one datagram as if the socket had received it, then delivers.
    void receiveDatagram(const unsigned char *data, unsigned int length);

signals:
    void packetReceived(Packet &packet);

public slots:
    void receivePackets();
    void networkTick();

private:
    int receiveBatch();
    bool enqueueReceivedPacket(Datagram &datagram);
    void handleAck(uint16_t seqNum);
    void handleOutOfOrder(uint16_t seqNum);
    void processReceivedPackets();
    int pendingReceiveAck(uint16_t *ackNum);
    void acknowledgeIfDue();
    void sendAck(uint16_t seqNum);
    bool detectReceiveStall(uint16_t *stallNum, int *count);
    void sendControl(PacketType type, uint16_t value);
    void sendPendingPackets();
    void retransmitHeldPackets();
    bool transmitHeld(uint16_t seqNum);
    enum Diagnostic
    {
        eDiagnosticDuplicate,
        eDiagnosticOutsideWindow,
        eDiagnosticQueueFull,
        eDiagnosticSubPacket,
        eDiagnosticStall,
        eDiagnosticCount
    };
    // Transport diagnostics go to the debug output, not to the player's log.
    void diagnose(Diagnostic kind, const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(3, 4);

    QUdpSocket *m_socket;
    Clock *m_clock;
    Timer *m_stallTimer;
    bool m_compressed;
    uint32_t m_CRCKey;
    uint16_t m_nextReceiveSeq;
    uint16_t m_nextSendSeq;
    PacketQueue *m_receiveQueue;
    PacketQueue *m_receiveSeqQueue;
    PacketQueue *m_sendQueue;
    PacketQueue *m_sendSeqQueue;
    // A copy of a packet that waits for our acknowledgement arrived: the
    // peer is resending it, so it gets the acknowledgement without delay.
    bool m_duplicateHeld;
    // A copy of a packet acknowledged already arrived: our Ack was lost.
    bool m_duplicateAcked = false;
    bool m_receivedAny = false;
    // When each held outgoing packet was last transmitted, and first, by slot.
    int64_t *m_sentAt;
    int64_t *m_firstSentAt;
    int64_t m_lastReceived;
    int64_t m_stalledSince = -1;
    uint16_t m_stallNum = 0;
    // Since when the oldest delivered packet has waited for our acknowledgement; -1: none.
    int64_t m_ackWaitingSince;
    int64_t m_lastDiagnostic[eDiagnosticCount];
    unsigned char *m_receiveBuffer;
    unsigned char *m_sendBuffer;
    // Reset for every compressed datagram instead of set up anew.
    Deflater *m_deflater;
};

#endif
