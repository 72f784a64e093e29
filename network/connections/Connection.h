#ifndef TARVANE_NETWORK_CONNECTION_H
#define TARVANE_NETWORK_CONNECTION_H

#include "core/message/MessageID.h"
#include "core/message/MessagePayload.h"
#include "network/connections/ConnectionState.h"
#include "network/transport/FragmentState.h"
#include "network/transport/NetworkResult.h"

#include <QObject>

#include <cstdint>

class Clock;
class Log;
class Message;
class Packet;
class QHostAddress;
class Session;
class Timer;

// The client's link to one game server: the session handshake, received
// packets turned into messages, and messages queued as sequenced packets.
class Connection : public QObject
{
    Q_OBJECT

public:
    // Put in every session request and expected back in the response.
    static constexpr uint32_t SESSION_ID = 0x54617276;
    static constexpr int CONNECT_TIMEOUT = 3000;
    static constexpr uint32_t PROTOCOL_VERSION = 2;
    static constexpr uint32_t MAX_DATAGRAM_LENGTH = 512;
    // The session request goes again this often until it is answered or the
    // connect timer runs out; a second answer to it is ignored.
    static constexpr int REQUEST_REPEAT_MS = 250;
    // A watched session that has heard nothing for this long sends a keep-alive, which the
    // server's transport acknowledges like any sequenced packet.
    static constexpr int KEEPALIVE_AFTER_MS = 2000;
    // It is lost when it has heard nothing for this long while a packet of ours has waited
    // at least ACK_PATIENCE_MS for its acknowledgement.
    static constexpr int SILENCE_TIMEOUT_MS = 10000;
    static constexpr int ACK_PATIENCE_MS = 5000;
    // Packets that have waited this long behind a missing one, which the server has been
    // asked for ten times a second, will not see it: the server does not send it again.
    static constexpr int STALL_GIVE_UP_MS = 2500;

    Connection(Clock *clock, Log *log, QObject *parent = nullptr);
    ~Connection() override;

    // Opens a session with the server; when one is already open or being
    // opened, opens nothing and says whether it is connected.
    bool connect(const QHostAddress &host, int port);
    ConnectionState state() const { return m_state; }
    // Absent while disconnected.
    Session *session() const { return m_session; }
    Clock *clock() const { return m_clock; }
    Log *log() const { return m_log; }

    NetworkResult send(Message &message);
    // A payload of the opcode alone.
    NetworkResult sendEmpty(MessageID id);

    // True consumes the message before it is emitted.
    virtual bool handleMessage(Message &message);

    // While connected and watched, a quiet link is kept busy and its loss reported by lost().
    void setWatched(bool watched) { m_watched = watched; }
    bool watched() const { return m_watched; }

signals:
    void connected();
    void disconnected();
    void stateChanged(ConnectionState state);
    void messageReceived(Message &message);
    // A known message arrived that could not be decoded; it is not emitted.
    void messageUndecodable(MessageID id);
    // The watched session stopped answering, or any session stalled behind a packet that
    // does not come; it stays open until told otherwise.
    void lost();

public slots:
    void disconnect();
    void handlePacket(Packet &packet);

protected:
    NetworkResult processPacket(Packet &packet, MessageList &messages);
    NetworkResult dropPacket(Packet &packet);
    void setState(ConnectionState state);

private:
    void handleSessionResponse(Packet &packet);
    bool queueSessionRequest();
    void reportUndecodable(unsigned short opcode);
    void repeatSessionRequest();
    void checkLiveness();
    void reportLost(const char *why, int ms) Q_ATTRIBUTE_FORMAT_PRINTF(2, 0);

    Session *m_session;
    uint32_t m_sessionID;
    FragmentState m_fragments;
    ConnectionState m_state;
    Clock *m_clock;
    Log *m_log;
    Timer *m_connectTimer;
    int64_t m_requestSentAt;
    bool m_watched = false;
    int64_t m_lastFragmentAt = 0;
    bool m_lostReported = false;
};

#endif
