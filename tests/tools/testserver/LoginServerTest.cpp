/*
 * Talks to a login server through a test client, from the session handshake over login and server
 * list to the request to play, and then through corrupted, reordered, repeated and lost datagrams.
 * A test connects first, which opens the session, and only then sends messages. Tests that need
 * other settings call start() before they read login->port() for the client. The log lines and the
 * server's counters show what happened to datagrams that never produce an answer.
 */
#include "MessageHelpers.h"
#include "ServerFixture.h"

#include "tools/testserver/TestSessionCodec.h"

#include "core/message/ChatMessageMessage.h"
#include "core/message/LoginAcceptedMessage.h"
#include "core/message/LoginMessage.h"
#include "core/message/PlayGameRequestMessage.h"
#include "core/message/PlayGameResponseMessage.h"
#include "core/message/ServerListRequestMessage.h"
#include "core/message/ServerListResponseMessage.h"
#include "core/message/SessionReadyMessage.h"

namespace {

class LoginServerTest : public ServerFixture
{
protected:
    // SessionReady, the prompt, then Login; the decoded answer.
    std::unique_ptr<Message> logIn(TestClient &client, const QString &user, const QString &password)
    {
        SessionReadyMessage ready;
        client.sendMessage(ready);
        // Taking the prompt first keeps the order of the exchange: Login goes out only once the
        // server has answered SessionReady, or the wait has ended without it.
        const std::unique_ptr<Message> prompt =
            client.waitForMessage(opcodeOf(MessageID::ChatMessage));
        // An EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in
        // a function that returns one. A missing prompt is recorded and the login is still tried.
        EXPECT_NE(as<ChatMessageMessage>(prompt), nullptr);
        LoginMessage request;
        request.user = user;
        request.password = password;
        client.sendMessage(request);
        // A refusal arrives as the same message with result 0, so callers must look at result. The
        // pointer is null if no answer came.
        return client.waitForMessage(opcodeOf(MessageID::LoginAccepted));
    }
};

TEST_F(LoginServerTest, AnswersTheSessionRequestWithKeyAndFormat)
{
    for (bool compression : {true, false}) {
        SCOPED_TRACE(compression ? "compression on" : "compression off");
        TestServerConfig config = TestServerConfig::defaults();
        config.compression = compression;
        start(config);
        TestClient client(login->port());
        ASSERT_TRUE(client.connect());
        const QByteArray response = client.response();
        // Fatal, because the reads below use fixed offsets up to byte 16. The numbers are
        // big-endian: two bytes at 0, the client's session ID at 2 and the key at 6. Bit 0 of byte
        // 11 tells whether compression is on.
        ASSERT_EQ(response.size(), 21);
        EXPECT_EQ(TestSessionCodec::readBE16(response, 0), 2);
        EXPECT_EQ(TestSessionCodec::readBE32(response, 2), TestClient::SESSION_ID);
        EXPECT_NE(TestSessionCodec::readBE32(response, 6), 0u);
        EXPECT_EQ(static_cast<quint8>(response[11]) & 1, compression ? 1 : 0);
        EXPECT_EQ(TestSessionCodec::readBE32(response, 13), 512u);

        // A repeated request is the same session: same key.
        client.requestSession();
        // datagrams() still holds the first response, so a size of 2 means that exactly one more
        // has arrived.
        ASSERT_TRUE(client.pumpUntil([&client]() { return client.datagrams().size() == 2; }));
        EXPECT_EQ(client.datagrams()[1], response);
        EXPECT_EQ(login->sessionCount(), 1);

        // Logging in after the repeated request shows that the session still works, once with
        // compression and once without.
        const std::unique_ptr<Message> answer = logIn(client, config.user, "secret");
        ASSERT_NE(as<LoginAcceptedMessage>(answer), nullptr);
        EXPECT_EQ(as<LoginAcceptedMessage>(answer)->result, 1u);
    }
}

TEST_F(LoginServerTest, AcceptsOnlyTheAccountsUserAndPassword)
{
    // A digest with a zero byte travels cut short at it.
    QString zeroDigestPassword;
    // Tries pw0, pw1 and so on, and stops at the first password whose digest contains a zero byte.
    for (int i = 0; i < 10000 && zeroDigestPassword.isEmpty(); ++i) {
        const QString candidate = QStringLiteral("pw%1").arg(i);
        if (TestServerConfig::digestOf(candidate).contains('\0'))
            zeroDigestPassword = candidate;
    }
    // Without this, a fruitless search would let the zero-byte cases run with an empty password
    // and test something else.
    ASSERT_FALSE(zeroDigestPassword.isEmpty());

    struct Case
    {
        const char *name;
        // The server is set up with this password's digest. The user and password below are what
        // the client sends.
        QString accountPassword;
        QString user;
        QString password;
        bool accepted;
    };
    const Case cases[] = {
        {"right password", "secret", "tester", "secret", true},
        {"wrong password", "secret", "tester", "Secret", false},
        {"unknown user", "secret", "tester2", "secret", false},
        {"empty password", "secret", "tester", "", false},
        {"digest with a zero byte", zeroDigestPassword, "tester", zeroDigestPassword, true},
        {"other password, same digest prefix length", zeroDigestPassword, "tester", "secret",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The 2 asks for two worlds, which the server list further down must show in order with
        // IDs 1 and 2.
        TestServerConfig config = TestServerConfig::defaults(2);
        config.passwordDigest = TestServerConfig::digestOf(c.accountPassword);
        start(config);
        TestClient client(login->port());
        ASSERT_TRUE(client.connect());
        const std::unique_ptr<Message> answer = logIn(client, c.user, c.password);
        const LoginAcceptedMessage *accepted = as<LoginAcceptedMessage>(answer);
        ASSERT_NE(accepted, nullptr);
        EXPECT_EQ(accepted->result, c.accepted ? 1u : 0u);
        // A refusal must carry no usable account data: -1 for the account and an empty key.
        EXPECT_EQ(accepted->account, c.accepted ? 1001 : -1);
        EXPECT_EQ(accepted->key, c.accepted ? config.sessionKey : QString());

        // Asks for the list even after a refusal, to show that the session itself stays locked and
        // not just that the answer said no.
        ServerListRequestMessage listRequest;
        client.sendMessage(listRequest);
        const std::unique_ptr<Message> list =
            client.waitForMessage(opcodeOf(MessageID::ServerListResponse), c.accepted ? 200 : 5);
        EXPECT_EQ(list != nullptr, c.accepted);
        if (c.accepted) {
            const ServerListResponseMessage *servers = as<ServerListResponseMessage>(list);
            ASSERT_NE(servers, nullptr);
            ASSERT_EQ(servers->servers.size(), 2);
            EXPECT_EQ(servers->servers[0].host, QStringLiteral("127.0.0.1"));
            EXPECT_EQ(servers->servers[0].serverID, 1u);
            EXPECT_EQ(servers->servers[0].name, config.worlds[0].name);
            EXPECT_EQ(servers->servers[0].status, 2);
            EXPECT_EQ(servers->servers[1].serverID, 2u);
        }
    }
}

TEST_F(LoginServerTest, NeverLogsThePasswordOrItsDigest)
{
    TestClient client(login->port());
    ASSERT_TRUE(client.connect());
    logIn(client, "tester", "secret");
    logIn(client, "tester", "wrong-one");
    const QString log = logLines.join('\n');
    // Proves that logins are logged at all. With an empty log the checks below would pass without
    // meaning anything.
    EXPECT_TRUE(log.contains(QStringLiteral("Login (0x0002)")));
    for (const QString &secret : {QStringLiteral("secret"), QStringLiteral("wrong-one")}) {
        const QByteArray digest = TestServerConfig::digestOf(secret);
        EXPECT_FALSE(log.contains(secret));
        EXPECT_FALSE(log.contains(QString::fromLatin1(digest.toHex()), Qt::CaseInsensitive));
        // Looks for the raw bytes, which Latin-1 maps one to one to characters. Eight bytes are
        // enough to find a digest that was logged only in part.
        EXPECT_FALSE(log.toLatin1().contains(digest.left(8)));
    }
}

TEST_F(LoginServerTest, GrantsPlayOnListedWorldsOnly)
{
    TestServerConfig config = TestServerConfig::defaults(2);
    // The second world is configured but has status 1 instead of the default 2, so it must be
    // refused just like ID 99, which is not configured.
    config.worlds[1].status = 1;
    start(config);
    TestClient client(login->port());
    ASSERT_TRUE(client.connect());
    ASSERT_NE(as<LoginAcceptedMessage>(logIn(client, "tester", "secret")), nullptr);

    struct Case
    {
        unsigned int serverID;
        bool allowed;
    };
    for (const Case &c : {Case{1, true}, Case{2, false}, Case{99, false}}) {
        SCOPED_TRACE(c.serverID);
        PlayGameRequestMessage request;
        request.sequence = 1;
        request.serverID = c.serverID;
        client.sendMessage(request);
        const std::unique_ptr<Message> answer =
            client.waitForMessage(opcodeOf(MessageID::PlayGameResponse));
        const PlayGameResponseMessage *response = as<PlayGameResponseMessage>(answer);
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->allowed, c.allowed ? 1 : 0);
        EXPECT_EQ(response->reason, c.allowed ? 0 : LoginServer::PLAY_REFUSED);
        // Ties the answer to its request: a late answer for world 1 would fail the case for world
        // 2.
        EXPECT_EQ(response->serverID, c.serverID);
    }
}

TEST_F(LoginServerTest, DropsACorruptedDatagramAndTakesTheGoodCopy)
{
    TestClient client(login->port());
    ASSERT_TRUE(client.connect());
    SessionReadyMessage ready;
    const QByteArray good = client.prepareMessage(ready);
    // One byte near the front and the very last one, so that damage at either end has to be
    // noticed. The XOR flips a single bit, turning 0x00 into 0x10, for example.
    for (int position : {2, int(good.size()) - 1}) {
        SCOPED_TRACE(position);
        QByteArray damaged = good;
        damaged[position] = static_cast<char>(damaged[position] ^ 0x10);
        client.sendRaw(damaged);
        client.pump();
        EXPECT_TRUE(client.payloads().isEmpty());
    }
    EXPECT_EQ(logLines.filter(QStringLiteral("rejected datagram: checksum")).size(), 2);

    // The undamaged copy has the same sequence number as the damaged ones. It is accepted only if
    // those were dropped before they counted as received.
    client.sendRaw(good);
    EXPECT_TRUE(client.waitForMessage(opcodeOf(MessageID::ChatMessage)) != nullptr);
}

TEST_F(LoginServerTest, HandlesEachSequencedPacketOnceAndInOrder)
{
    TestClient client(login->port());
    ASSERT_TRUE(client.connect());
    SessionReadyMessage ready;
    LoginMessage request;
    request.user = "tester";
    request.password = "secret";
    // The order of these two calls sets the sequence numbers: SessionReady gets 0 and Login the
    // next one, whatever order they are sent in.
    const QByteArray first = client.prepareMessage(ready);
    const QByteArray second = client.prepareMessage(request);

    // The second packet waits for the first and the server asks for it.
    client.sendRaw(second);
    ASSERT_TRUE(client.pumpUntil([&client]() { return !client.outOfOrderRequests().isEmpty(); }));
    EXPECT_EQ(client.outOfOrderRequests().first(), 0);
    EXPECT_TRUE(client.payloads().isEmpty());

    // The first copy fills the gap and releases the Login already held back. The two datagrams
    // after it are then both repeats, which gives the two "Ignoring duplicate" lines checked at
    // the end.
    client.sendRaw(first);
    client.sendRaw(first);
    client.sendRaw(second);
    ASSERT_TRUE(client.waitForMessage(opcodeOf(MessageID::LoginAccepted)) != nullptr);
    client.pump();
    // A packet handled twice would have left a second prompt or a second login answer here.
    EXPECT_TRUE(client.payloads().isEmpty());

    QStringList handled = logLines.filter(QStringLiteral(" <- "));
    ASSERT_EQ(handled.size(), 2);
    EXPECT_TRUE(handled[0].contains(QStringLiteral("SessionReady")));
    EXPECT_TRUE(handled[1].contains(QStringLiteral("Login (")));
    EXPECT_EQ(logLines.filter(QStringLiteral("Ignoring duplicate")).size(), 2);
}

TEST_F(LoginServerTest, DropsTheConfiguredShareOfDatagramsEachWay)
{
    login->setLoss(0.2);
    // A fixed seed makes the same datagrams drop on each run, so the measured shares do not vary
    // by chance.
    login->setSeed(7);
    TestClient client(login->port());
    // The handshake survives by asking again.
    ASSERT_TRUE(client.connect(50));

    const int count = 2000;
    // The counters already include the handshake, so the shares are computed from differences.
    // datagramsReceived() also counts datagrams that are then dropped, while datagramsSent()
    // leaves them out, so writes are the sum of sent and dropped.
    const int receivedBefore = login->datagramsReceived();
    const int droppedBefore = login->droppedReceived();
    const int writesBefore = login->datagramsSent() + login->droppedSent();
    const int lostBefore = login->droppedSent();
    for (int i = 0; i < count; ++i) {
        // Each repeated request is answered, so it counts both ways.
        client.requestSession();
        // Lets the server read after every 50 requests. If all 2000 queued up, the system could
        // discard some itself, and the wait below would never reach count.
        if (i % 50 == 49)
            client.pump(1);
    }
    ASSERT_TRUE(client.pumpUntil(
        [&]() { return login->datagramsReceived() - receivedBefore == count; }, 500));
    const double inShare = double(login->droppedReceived() - droppedBefore) / count;
    const int writes = login->datagramsSent() + login->droppedSent() - writesBefore;
    const double outShare = double(login->droppedSent() - lostBefore) / writes;
    // About three standard deviations of room: the square root of 0.2 * 0.8 / 2000 is roughly
    // 0.009. Outgoing writes are fewer, near 1600, because a dropped request gets no answer.
    EXPECT_NEAR(inShare, 0.2, 0.03);
    EXPECT_NEAR(outShare, 0.2, 0.03);
}

TEST_F(LoginServerTest, ConnectsThroughHeavyLossByAskingAgain)
{
    login->setLoss(0.5);
    const int seeds = 8;
    const int requestsBefore = login->datagramsReceived();
    for (int seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE(seed);
        login->setSeed(static_cast<quint32>(seed));
        TestClient client(login->port());
        ASSERT_TRUE(client.connect(100));
        EXPECT_NE(client.key(), 0u);
    }
    // Three in four first attempts fail at this loss.
    EXPECT_GT(login->datagramsReceived() - requestsBefore, 2 * seeds);
    // A request repeated because its response was lost must find the existing session instead of
    // opening another.
    EXPECT_EQ(login->sessionCount(), seeds);
}

TEST_F(LoginServerTest, LogsInOverALossyLinkByResending)
{
    login->setLoss(0.2);
    login->setSeed(3);
    TestClient client(login->port());
    ASSERT_TRUE(client.connect(50));
    SessionReadyMessage ready;
    LoginMessage request;
    request.user = "tester";
    request.password = "secret";
    // Both messages go out at once, unlike in logIn, since waiting for a prompt that may be lost
    // would hold up the login.
    client.sendMessage(ready);
    client.sendMessage(request);
    QByteArray answer;
    bool done = false;
    for (int round = 0; round < 100 && !done; ++round) {
        done = client.waitForPayload(opcodeOf(MessageID::LoginAccepted), answer, 3);
        // The clock has to move before tick(), so that the server sees time pass and can send
        // again what was lost on the way to the client. The client's own resend covers the other
        // direction.
        time += 500;
        login->tick();
        client.resendUnacknowledged();
    }
    ASSERT_TRUE(done);
    // Makes sure that the loss really struck: a run without any drop would show nothing about
    // resending.
    EXPECT_GT(login->droppedReceived() + login->droppedSent(), 0);
}

} // namespace
