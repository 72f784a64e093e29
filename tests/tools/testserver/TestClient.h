#ifndef TARVANE_TESTS_TOOLS_TESTSERVER_TESTCLIENT_H
#define TARVANE_TESTS_TOOLS_TESTSERVER_TESTCLIENT_H

#include <QByteArray>
#include <QMap>
#include <QUdpSocket>
#include <QVector>

#include <functional>
#include <memory>

class Message;

// A minimal client of the session protocol over its own UDP socket: enough to
// drive the servers in-process and to look at what they send. It keeps every
// sequenced packet it sent until acknowledged and can send them again, so it
// can walk a lossy link.
class TestClient
{
public:
    static constexpr quint32 SESSION_ID = 0x1234abcd;

    explicit TestClient(quint16 serverPort);

    // Runs the event loop and reads the socket until done() or the rounds
    // are used up; each round waits at most a few milliseconds for data.
    bool pumpUntil(const std::function<bool()> &done, int rounds = 200);
    // A few rounds without a goal, for checking that nothing arrives.
    void pump(int rounds = 5);

    void sendRaw(const QByteArray &datagram);
    void requestSession(quint32 sessionID = SESSION_ID, quint32 maxLength = 512);
    // Requests a session until the response arrives, pumping in between.
    bool connect(int attempts = 1, quint32 sessionID = SESSION_ID);

    // The next sequenced application packet; returns its datagram.
    QByteArray sendPayload(const QByteArray &payload);
    QByteArray sendMessage(Message &message);
    // The same, built and kept for resending but not sent.
    QByteArray preparePayload(const QByteArray &payload);
    QByteArray prepareMessage(Message &message);
    QByteArray sendEmpty(quint16 opcode);
    // Sends again every packet not yet acknowledged.
    void resendUnacknowledged();

    // Waits for the next delivered payload with that opcode and takes it
    // (and everything delivered before it) off the queue.
    bool waitForPayload(quint16 opcode, QByteArray &payload, int rounds = 200);
    // Decoded with the client's own message classes; null when missing or
    // not decodable.
    std::unique_ptr<Message> waitForMessage(quint16 opcode, int rounds = 200);

    bool connected() const { return m_connected; }
    bool disconnected() const { return m_disconnected; }
    quint32 key() const { return m_key; }
    bool compression() const { return m_compression; }
    const QByteArray &response() const { return m_response; }
    // Raw datagrams as received, and payloads in delivery order.
    QVector<QByteArray> &datagrams() { return m_datagrams; }
    QVector<QByteArray> &payloads() { return m_payloads; }
    QVector<quint16> &outOfOrderRequests() { return m_outOfOrder; }
    int duplicates() const { return m_duplicates; }
    // Acknowledge delivered packets (on by default).
    void setAutoAck(bool on) { m_autoAck = on; }

private:
    void readSocket();
    void handleDatagram(const QByteArray &datagram);
    void handlePacket(quint16 type, bool hasSeq, quint16 seq, const QByteArray &payload);
    void accept(quint16 type, const QByteArray &payload);

    QUdpSocket m_socket;
    quint16 m_serverPort;
    bool m_connected = false;
    bool m_disconnected = false;
    quint32 m_key = 0;
    bool m_compression = false;
    QByteArray m_response;
    bool m_autoAck = true;

    quint16 m_nextSendSeq = 0;
    QMap<quint16, QByteArray> m_unacked;
    quint16 m_nextReceiveSeq = 0;
    bool m_ackDue = false;
    QMap<quint16, QPair<quint16, QByteArray>> m_held;
    QByteArray m_fragments;
    quint32 m_fragmentTotal = 0;
    bool m_assembling = false;

    QVector<QByteArray> m_datagrams;
    QVector<QByteArray> m_payloads;
    QVector<quint16> m_outOfOrder;
    int m_duplicates = 0;
};

#endif
