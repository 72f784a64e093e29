#include "network/connections/Connection.h"

#include "tests/network/QtPrinters.h"

#include "core/log/Log.h"
#include "core/message/Message.h"
#include "core/message/MessageInfo.h"
#include "core/stream/BufferStream.h"
#include "network/connections/LoginClient.h"
#include "network/connections/WorldClient.h"
#include "network/connections/ZoneClient.h"
#include "network/time/Clock.h"
#include "network/transport/Session.h"
#include "tests/network/DebugCapture.h"
#include "tests/network/TestPeer.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QPointer>
#include <QVector>

#include <gtest/gtest.h>

namespace {

const uint32_t KEY = 0x11223344;

QByteArray be32(uint32_t value)
{
    QByteArray bytes(4, '\0');
    BufferStream::writeBE32(value, reinterpret_cast<unsigned char *>(bytes.data()), 0);
    return bytes;
}

QByteArray le16(uint16_t value)
{
    QByteArray bytes(2, '\0');
    BufferStream::writeLE16(value, reinterpret_cast<unsigned char *>(bytes.data()), 0);
    return bytes;
}

// The body of a session response: identifier, key, format, maximum length.
QByteArray sessionResponse(uint32_t sessionID, uint32_t key, bool compression, int size = 19)
{
    QByteArray body = be32(sessionID) + be32(key);
    body.append('\0');
    body.append(char(compression ? 1 : 0));
    body.append('\0');
    body.append(be32(512));
    body.append(be32(0));
    return body.left(size);
}

const uint16_t OP_GUILDS_LIST = 0x6957;
const uint16_t OP_LOGOUT_REPLY = 0x3CDC;
const uint16_t OP_CLIENT_READY = 0x5E20;

// A connection on loopback against a TestPeer; the clock only ticks by hand.
class ConnectionTest : public ::testing::Test
{
protected:
    ConnectionTest() : clock(3600 * 1000, &log), connection(&clock, &log)
    {
        clock.setTimeSource([this] { return now; });
        QObject::connect(&connection, &Connection::stateChanged,
                         [this](ConnectionState state) { states.append(state); });
        QObject::connect(&connection, &Connection::connected, [this] { connectedCount++; });
        QObject::connect(&connection, &Connection::disconnected, [this] { disconnectedCount++; });
        QObject::connect(&connection, &Connection::messageReceived,
                         [this](Message &message) { received.append(message.id()); });
    }

    void tick(int ms = 10)
    {
        now += ms;
        QMetaObject::invokeMethod(&clock, "tick", Qt::DirectConnection);
    }

    void startConnecting()
    {
        ASSERT_TRUE(connection.connect(QHostAddress::LocalHost, peer.port()));
        peer.setTarget(connection.session()->localPort());
        tick();
    }

    void arrive(const QByteArray &datagram)
    {
        peer.send(datagram);
        connection.session()->receivePackets();
    }

    void connectWith(uint32_t key, bool compression)
    {
        startConnecting();
        arrive(peer.datagram(ePacketSessionResponse,
                             sessionResponse(Connection::SESSION_ID, key, compression)));
        ASSERT_EQ(connection.state(), eConnected);
        peer.setKey(key);
        peer.setCompressed(compression);
        peer.receive();
    }

    QByteArray app(uint16_t seq, const QByteArray &payload)
    {
        return peer.sequenced(ePacketApplication, seq, payload);
    }

    // The sequenced payloads the peer has received, in arrival order.
    QVector<QByteArray> sentPayloads()
    {
        QVector<QByteArray> payloads;
        for (const TestPeer::Received &packet : peer.receive()) {
            if (packet.type == ePacketApplication)
                payloads.append(packet.payload);
        }
        return payloads;
    }

    int64_t now = 0;
    Log log;
    Clock clock;
    TestPeer peer;
    // Recorded by the connection, also from its destructor.
    QVector<ConnectionState> states;
    QVector<MessageID> received;
    int connectedCount = 0;
    int disconnectedCount = 0;
    LoginClient connection;
};

TEST_F(ConnectionTest, SessionRequestCarriesVersionIdentifierAndLength)
{
    startConnecting();
    const QVector<TestPeer::Received> sent = peer.receive();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].type, ePacketSessionRequest);
    EXPECT_EQ(sent[0].raw,
              QByteArray::fromHex("0001") + be32(2) + be32(Connection::SESSION_ID) + be32(512));
    EXPECT_EQ(connection.state(), eConnecting);
    EXPECT_EQ(states, QVector<ConnectionState>{eConnecting});
}

TEST_F(ConnectionTest, OnlyAMatchingResponseOfSixteenBytesConnects)
{
    struct Case
    {
        const char *name;
        uint16_t type;
        uint32_t sessionID;
        int size;
        bool connects;
    };
    const Case cases[] = {
        {"full response", ePacketSessionResponse, Connection::SESSION_ID, 19, true},
        {"sixteen bytes", ePacketSessionResponse, Connection::SESSION_ID, 16, true},
        {"fifteen bytes", ePacketSessionResponse, Connection::SESSION_ID, 15, false},
        {"other identifier", ePacketSessionResponse, Connection::SESSION_ID + 1, 19, false},
        {"other type", ePacketSessionRequest, Connection::SESSION_ID, 19, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Log caseLog;
        Connection subject(&clock, &caseLog);
        ASSERT_TRUE(subject.connect(QHostAddress::LocalHost, peer.port()));
        const QByteArray response =
            peer.datagram(c.type, sessionResponse(c.sessionID, KEY, true, c.size));
        subject.session()->receiveDatagram(
            reinterpret_cast<const unsigned char *>(response.constData()),
            unsigned(response.size()));
        EXPECT_EQ(subject.state(), c.connects ? eConnected : eConnecting);
        if (c.connects) {
            EXPECT_EQ(subject.session()->CRCKey(), KEY);
            EXPECT_TRUE(subject.session()->compressed());
        }
    }
}

TEST_F(ConnectionTest, ResponseSetsKeyAndCompressionAndEmitsInOrder)
{
    connectWith(KEY, false);
    EXPECT_EQ(connection.session()->CRCKey(), KEY);
    EXPECT_FALSE(connection.session()->compressed());
    EXPECT_EQ(states, (QVector<ConnectionState>{eConnecting, eConnected}));
    EXPECT_EQ(connectedCount, 1);
}

TEST_F(ConnectionTest, ConnectWhileOpenCreatesNothing)
{
    startConnecting();
    Session *first = connection.session();
    EXPECT_FALSE(connection.connect(QHostAddress::LocalHost, peer.port()));
    EXPECT_EQ(connection.session(), first);
    arrive(
        peer.datagram(ePacketSessionResponse, sessionResponse(Connection::SESSION_ID, KEY, false)));
    EXPECT_TRUE(connection.connect(QHostAddress::LocalHost, peer.port()));
    EXPECT_EQ(connection.session(), first);
}

TEST_F(ConnectionTest, NoResponseDisconnectsAfterThreeSecondsAndALateOneIsIgnored)
{
    startConnecting();
    QPointer<Session> session = connection.session();
    tick(Connection::CONNECT_TIMEOUT - 20);
    EXPECT_EQ(connection.state(), eConnecting);
    tick(10);
    EXPECT_EQ(connection.state(), eDisconnected);
    EXPECT_EQ(states, (QVector<ConnectionState>{eConnecting, eDisconnecting, eDisconnected}));
    EXPECT_EQ(disconnectedCount, 1);
    EXPECT_EQ(connection.session(), nullptr);

    // The old session lives until the event loop deletes it; what it still
    // delivers, also once a new session is being opened, is not ours.
    ASSERT_FALSE(session.isNull());
    const QByteArray late =
        peer.datagram(ePacketSessionResponse, sessionResponse(Connection::SESSION_ID, KEY, false));
    session->receiveDatagram(reinterpret_cast<const unsigned char *>(late.constData()),
                             unsigned(late.size()));
    EXPECT_EQ(connection.state(), eDisconnected);
    ASSERT_TRUE(connection.connect(QHostAddress::LocalHost, peer.port()));
    ASSERT_NE(connection.session(), session.data());
    session->receiveDatagram(reinterpret_cast<const unsigned char *>(late.constData()),
                             unsigned(late.size()));
    EXPECT_EQ(connection.state(), eConnecting);
    EXPECT_EQ(connectedCount, 0);
}

TEST_F(ConnectionTest, SessionRequestRepeatsUntilAnsweredAndASecondAnswerIsHarmless)
{
    startConnecting();
    const QByteArray request = peer.receive().value(0).raw;
    // Unanswered, it goes again every REQUEST_REPEAT_MS, the same bytes each time.
    int requests = 0;
    for (int ms = 0; ms < 3 * Connection::REQUEST_REPEAT_MS; ms += 10) {
        tick();
        for (const TestPeer::Received &sent : peer.receive()) {
            EXPECT_EQ(sent.raw, request);
            requests++;
        }
    }
    EXPECT_EQ(requests, 3);

    const QByteArray response =
        peer.datagram(ePacketSessionResponse, sessionResponse(Connection::SESSION_ID, KEY, false));
    arrive(response);
    arrive(response);
    EXPECT_EQ(connection.state(), eConnected);
    EXPECT_EQ(connectedCount, 1);
    EXPECT_EQ(states, (QVector<ConnectionState>{eConnecting, eConnected}));
    tick(10 * Connection::REQUEST_REPEAT_MS);
    peer.setKey(KEY);
    for (const TestPeer::Received &sent : peer.receive())
        EXPECT_NE(sent.type, ePacketSessionRequest);
    EXPECT_EQ(connection.state(), eConnected);
}

TEST_F(ConnectionTest, SessionDisconnectIsSentOnlyByAConnectedConnection)
{
    for (bool wasConnected : {false, true}) {
        SCOPED_TRACE(wasConnected ? "connected" : "connecting");
        if (wasConnected)
            connectWith(KEY, false);
        else
            startConnecting();
        peer.receive();
        QPointer<Session> session = connection.session();
        connection.disconnect();
        ASSERT_FALSE(session.isNull());
        // The queued packet leaves when a tick runs before the deletion.
        tick();
        const QVector<TestPeer::Received> sent = peer.receive();
        if (wasConnected) {
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent[0].type, ePacketSessionDisconnect);
            EXPECT_EQ(sent[0].payload, be32(Connection::SESSION_ID) + QByteArray::fromHex("0006"));
        } else {
            EXPECT_TRUE(sent.isEmpty());
        }
        EXPECT_EQ(connection.state(), eDisconnected);
        peer.setKey(0);
        peer.setCompressed(false);
    }
}

TEST_F(ConnectionTest, PeerDisconnectClosesTheConnection)
{
    connectWith(KEY, true);
    arrive(peer.datagram(ePacketSessionDisconnect,
                         be32(Connection::SESSION_ID) + QByteArray::fromHex("0006")));
    EXPECT_EQ(connection.state(), eDisconnected);
    EXPECT_EQ(disconnectedCount, 1);
}

TEST_F(ConnectionTest, ApplicationPacketsBecomeMessagesInOrder)
{
    connectWith(KEY, true);
    arrive(app(0, le16(OP_GUILDS_LIST)));
    arrive(app(1, le16(OP_LOGOUT_REPLY) + "ignored body"));
    EXPECT_EQ(received, (QVector<MessageID>{MessageID::GuildsList, MessageID::LogoutReply}));
}

TEST_F(ConnectionTest, ThreeFragmentsMakeOneMessageAfterTheLast)
{
    connectWith(KEY, true);
    const QByteArray payload = le16(OP_LOGOUT_REPLY) + QByteArray(28, 'x');
    arrive(peer.sequenced(ePacketFragment, 0, be32(uint32_t(payload.size())) + payload.left(10)));
    arrive(peer.sequenced(ePacketFragment, 1, payload.mid(10, 10)));
    EXPECT_TRUE(received.isEmpty());
    arrive(peer.sequenced(ePacketFragment, 2, payload.mid(20)));
    EXPECT_EQ(received, QVector<MessageID>{MessageID::LogoutReply});
}

TEST_F(ConnectionTest, ASessionThatWaitsForAPacketThatDoesNotComeIsGivenUp)
{
    const QByteArray payload = le16(OP_LOGOUT_REPLY) + QByteArray(28, 'x');
    int lost = 0;
    QObject::connect(&connection, &Connection::lost, [&lost] { lost++; });
    // Packets behind a missing one, and a message without its last fragment.
    for (bool fragment : {false, true}) {
        SCOPED_TRACE(fragment ? "fragment" : "gap");
        lost = 0;
        connectWith(KEY, false);
        arrive(fragment ? peer.sequenced(ePacketFragment, 0,
                                         be32(uint32_t(payload.size())) + payload.left(10))
                        : app(1, le16(OP_GUILDS_LIST)));
        const int64_t start = now;
        while (lost == 0 && now - start < 2 * Connection::STALL_GIVE_UP_MS)
            tick();
        EXPECT_EQ(lost, 1);
        EXPECT_GE(now - start, Connection::STALL_GIVE_UP_MS - 20);
        EXPECT_LE(now - start, Connection::STALL_GIVE_UP_MS + 20);
        connection.disconnect();
        peer.setKey(0);
    }
}

TEST_F(ConnectionTest, FragmentsOfAnEarlierSessionAreNotCompletedByTheNext)
{
    connectWith(KEY, false);
    const QByteArray stale = le16(OP_LOGOUT_REPLY) + QByteArray(28, 'x');
    arrive(peer.sequenced(ePacketFragment, 0, be32(uint32_t(stale.size())) + stale.left(10)));
    connection.disconnect();
    peer.setKey(0);
    connectWith(KEY, false);

    const QByteArray fresh = le16(OP_GUILDS_LIST) + QByteArray(8, 'y');
    arrive(peer.sequenced(ePacketFragment, 0, be32(uint32_t(fresh.size())) + fresh.left(6)));
    arrive(peer.sequenced(ePacketFragment, 1, fresh.mid(6)));
    EXPECT_EQ(received, QVector<MessageID>{MessageID::GuildsList});
}

TEST_F(ConnectionTest, UnwrappedApplicationPacketTakesItsOpcodeFromTheType)
{
    connectWith(KEY, false);
    QByteArray bytes = le16(OP_GUILDS_LIST) + "body";
    bytes.append(TestPeer::be16(TestPeer::checksum(bytes, KEY)));
    arrive(bytes);
    EXPECT_EQ(received, QVector<MessageID>{MessageID::GuildsList});
}

TEST_F(ConnectionTest, BadPacketsAreDroppedAndTheConnectionStaysUp)
{
    struct Case
    {
        const char *name;
        QByteArray datagram;
        const char *first;
    };
    MessageInfo info;
    ASSERT_FALSE(info.findByCode(0x0101));
    connectWith(KEY, false);
    QByteArray unknownUnwrapped = le16(0x0101) + "body";
    unknownUnwrapped.append(TestPeer::be16(TestPeer::checksum(unknownUnwrapped, KEY)));
    const Case cases[] = {
        {"unexpected type", peer.datagram(7, "abc"), "Unexpected session packet: 0x7"},
        {"unknown opcode", app(0, le16(0x0101)), nullptr},
        {"unknown unwrapped opcode", unknownUnwrapped, nullptr},
    };
    const QString dropped[] = {"warning: dropping packet (type=0x7, seq=0, size=3)",
                               "warning: dropping packet (type=0x9, seq=0, size=2)",
                               "warning: dropping packet (type=0x257, seq=0, size=4)"};
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DebugCapture capture;
        arrive(c.datagram);
        if (c.first) {
            EXPECT_TRUE(DebugCapture::messages().contains(QString::fromLatin1(c.first)));
        }
        EXPECT_TRUE(DebugCapture::messages().contains(dropped[index++]))
            << DebugCapture::messages().join('\n').toStdString();
        EXPECT_EQ(connection.state(), eConnected);
    }
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(ConnectionTest, SendingReportsMissingSessionUnknownMessageAndFullQueue)
{
    Message plain(MessageID::Camp);
    EXPECT_EQ(connection.send(plain), eNetworkUnavailable);
    EXPECT_EQ(connection.sendEmpty(MessageID::Camp), eNetworkUnavailable);

    connectWith(KEY, false);
    Message unknown(static_cast<MessageID>(500));
    {
        DebugCapture capture;
        EXPECT_EQ(connection.send(unknown), eNetworkError);
        EXPECT_TRUE(
            DebugCapture::messages().contains("Could not get information for message type 500."));
    }
    EXPECT_EQ(connection.sendEmpty(static_cast<MessageID>(500)), eNetworkError);

    // Sending does not wait for the tick: the sequenced queue fills up.
    DebugCapture capture;
    int queued = 0;
    while (connection.sendEmpty(MessageID::Camp) == eNetworkOK)
        queued++;
    EXPECT_EQ(queued, 255);
    EXPECT_EQ(connection.sendEmpty(MessageID::Camp), eNetworkUnavailable);
    EXPECT_TRUE(
        DebugCapture::messages().contains("warning: could not enqueue outgoing message 0x78c1"));
}

TEST_F(ConnectionTest, AMessageThatCannotBeEncodedLeavesNoGap)
{
    connectWith(KEY, false);
    // A bare message has no encoder for its body.
    Message bare(MessageID::Camp);
    {
        DebugCapture capture;
        EXPECT_EQ(connection.send(bare), eNetworkError);
        EXPECT_TRUE(
            DebugCapture::messages().contains("Could not encode message of type Camp (50)."));
    }
    EXPECT_EQ(connection.sendEmpty(MessageID::ClientReady), eNetworkOK);
    tick();
    const QVector<TestPeer::Received> sent = peer.receive();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].seq, 0);
    EXPECT_EQ(sent[0].payload, le16(OP_CLIENT_READY));
}

TEST_F(ConnectionTest, WorldClientReadyQueuesFourOpcodesInOrder)
{
    Log worldLog;
    WorldClient world(&clock, &worldLog);
    ASSERT_TRUE(world.connect(QHostAddress::LocalHost, peer.port()));
    peer.setTarget(world.session()->localPort());
    EXPECT_TRUE(world.worldClientReady());
    tick();
    QVector<QByteArray> payloads;
    for (const TestPeer::Received &packet : peer.receive()) {
        if (packet.type == ePacketApplication)
            payloads.append(packet.payload);
    }
    EXPECT_EQ(payloads,
              (QVector<QByteArray>{le16(0x3C25), le16(0x5072), le16(0x5B18), le16(0x5E99)}));
}

TEST_F(ConnectionTest, LoginSendsTheDigestAndNeverThePassword)
{
    connectWith(KEY, false);
    ASSERT_TRUE(connection.login("tester", "secret"));
    tick();
    const QVector<QByteArray> payloads = sentPayloads();
    ASSERT_EQ(payloads.size(), 1);
    EXPECT_EQ(payloads[0].left(2), le16(0x0002));
    QByteArray digest = QCryptographicHash::hash("secret", QCryptographicHash::Sha1);
    if (digest.indexOf('\0') >= 0)
        digest = digest.left(digest.indexOf('\0'));
    EXPECT_TRUE(payloads[0].contains(digest));
    EXPECT_FALSE(payloads[0].contains("secret"));
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains("secret"));
}

TEST_F(ConnectionTest, ClientOperationsQueueTheirMessages)
{
    connectWith(KEY, false);
    ZoneClient zone(&clock, &log);
    EXPECT_TRUE(connection.sessionReady());
    EXPECT_TRUE(connection.listServers());
    EXPECT_TRUE(connection.play(7, 3));
    EXPECT_FALSE(zone.enterZone("Alia"));
    tick();
    const QVector<QByteArray> payloads = sentPayloads();
    ASSERT_EQ(payloads.size(), 3);
    EXPECT_EQ(payloads[0].left(2), le16(0x0001));
    EXPECT_EQ(payloads[1], le16(0x0004) + QByteArray::fromHex("04000000000000000000"));
    EXPECT_EQ(payloads[2],
              le16(0x000D) + le16(3) + QByteArray(8, '\0') + QByteArray::fromHex("07000000"));
}

} // namespace
