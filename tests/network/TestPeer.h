#ifndef TARVANE_TESTS_NETWORK_TESTPEER_H
#define TARVANE_TESTS_NETWORK_TESTPEER_H

#include <QByteArray>
#include <QUdpSocket>
#include <QVector>

#include <cstdint>

// The server side of a session on loopback, with its own byte-level
// encoding so that a mistake in the client's codec cannot hide in both ends.
class TestPeer
{
public:
    struct Received
    {
        uint16_t type = 0;
        int flag = -1;
        bool hasSeq = false;
        uint16_t seq = 0;
        bool checksumOk = true;
        QByteArray payload;
        QByteArray raw;
    };

    TestPeer();

    quint16 port() const { return m_socket.localPort(); }
    void setTarget(quint16 port) { m_target = port; }
    void setKey(uint32_t key) { m_key = key; }
    void setCompressed(bool compressed) { m_compressed = compressed; }

    static uint16_t checksum(const QByteArray &bytes, uint32_t key);
    static QByteArray be16(uint16_t value);
    static QByteArray deflated(const QByteArray &bytes);

    // A session datagram; body holds the sequence number when there is one.
    // flag -1 picks the flag as a sender would: deflated above 10 bytes.
    QByteArray datagram(uint16_t type, const QByteArray &body, int flag = -1) const;
    QByteArray sequenced(uint16_t type, uint16_t seq, const QByteArray &payload) const;
    QByteArray control(uint16_t type, uint16_t value) const;
    // One entry of a Combined payload: length byte, type, sequence number, payload.
    static QByteArray subPacket(uint16_t type, const QByteArray &body);

    void send(const QByteArray &datagram);
    Received decode(const QByteArray &raw) const;
    // Everything the session has sent so far, decoded.
    QVector<Received> receive();
    // Reads and counts what the session has sent, without decoding it.
    int drain();

private:
    QUdpSocket m_socket;
    quint16 m_target = 0;
    uint32_t m_key = 0;
    bool m_compressed = false;
};

#endif
