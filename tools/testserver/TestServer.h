#ifndef TARVANE_TOOLS_TESTSERVER_TESTSERVER_H
#define TARVANE_TOOLS_TESTSERVER_TESTSERVER_H

#include "tools/testserver/TestServerConfig.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

class TestPeerSession;

// A UDP server on loopback that accepts any session identifier, speaks the
// session layer through TestPeerSession and hands each received application
// message to its subclass. Datagrams are dropped in both directions with the
// configured probability.
class TestServer : public QObject
{
    Q_OBJECT

public:
    // Interval of the retransmission timer.
    static constexpr int DEFAULT_TICK_INTERVAL = 50;
    // Established sessions open at once; further ones are refused until one ends.
    static constexpr int MAX_SESSIONS = 64;
    // Sessions whose client has not answered the response yet, in all and from one address.
    // Beyond that the oldest of them gives way, so that a flood of requests cannot keep a
    // client that completes its handshake out.
    static constexpr int MAX_PENDING_SESSIONS = 1024;
    static constexpr int MAX_PENDING_PER_ADDRESS = 256;
    // Datagrams outside any session are reported at most this often.
    static constexpr qint64 STRAY_REPORT_MS = 1000;

    TestServer(const QString &name, const TestServerConfig &config, QObject *parent = nullptr);
    ~TestServer() override;

    const QString &name() const { return m_name; }
    const TestServerConfig &config() const { return m_config; }

    // Binds 127.0.0.1:port; port 0 takes a free one, see port().
    bool listen(quint16 port);
    quint16 port() const;

    void setLoss(double loss);
    // Reseeds the loss and key generators.
    void setSeed(quint32 seed);
    // 0 stops the timer; then tick() drives retransmission.
    void setTickInterval(int milliseconds);
    // Milliseconds for retransmission and pacing; a monotonic clock by default.
    void setTimeSource(std::function<qint64()> source);
    qint64 now() const;

    int sessionCount() const { return static_cast<int>(m_sessions.size()); }
    int establishedCount() const;
    // Forgets every session without a word, as a server that restarted.
    void restart();
    int datagramsReceived() const { return m_datagramsReceived; }
    int datagramsSent() const { return m_datagramsSent; }
    int droppedReceived() const { return m_droppedReceived; }
    int droppedSent() const { return m_droppedSent; }
    // Extra copies made and datagrams held back, both directions.
    int duplicated() const { return m_duplicated; }
    int reordered() const { return m_reordered; }

public slots:
    // Reads and handles everything the socket holds.
    void receiveDatagrams();
    // Sends again what every session has left unacknowledged for too long.
    void tick();

signals:
    void logLine(const QString &line);

protected:
    // One application message; body excludes the opcode.
    virtual void handleMessage(TestPeerSession &session, quint16 opcode,
                               const QByteArray &body) = 0;
    virtual void sessionClosed(TestPeerSession &session);

    void sendPayload(TestPeerSession &session, const QByteArray &payload);
    void log(const QString &line);
    static QString peerName(const TestPeerSession &session);
    quint32 random32();

private:
    typedef std::map<QString, std::unique_ptr<TestPeerSession>> SessionMap;

    void handleDatagram(const QByteArray &datagram, const QHostAddress &address, quint16 port);
    void openSession(const QByteArray &datagram, const QHostAddress &address, quint16 port);
    void deliver(TestPeerSession &session);
    void flush(TestPeerSession &session);
    void write(const QByteArray &datagram, const QHostAddress &address, quint16 port);
    bool drop();
    bool chance(double probability);
    // When a datagram held back for reordering goes on; 0: at once.
    qint64 holdUntil();
    void releaseHeld();
    void closeFinishedSessions();
    void closeSession(SessionMap::iterator it);
    bool withholds(const QByteArray &payload);
    // Makes room for a session request from the address; false when there is none.
    bool makeRoomFor(const QHostAddress &address);
    void reportStray(const QHostAddress &address, quint16 port, int size);

    QString m_name;
    TestServerConfig m_config;
    QUdpSocket m_socket;
    QTimer m_tickTimer;
    QElapsedTimer m_elapsed;
    std::function<qint64()> m_timeSource;
    std::mt19937 m_lossRandom;
    std::mt19937 m_keyRandom;
    double m_loss = 0.0;
    SessionMap m_sessions;
    struct HeldDatagram
    {
        qint64 due;
        bool outgoing;
        QByteArray datagram;
        QHostAddress address;
        quint16 port;
    };
    // In the order they were held; each goes on once its time has come.
    std::vector<HeldDatagram> m_held;
    int m_datagramsReceived = 0;
    int m_datagramsSent = 0;
    int m_droppedReceived = 0;
    int m_droppedSent = 0;
    int m_duplicated = 0;
    int m_reordered = 0;
    int m_strays = 0;
    qint64 m_strayReportedAt = -STRAY_REPORT_MS;
};

#endif
