/*
 * Answers a client's login conversation: a prompt once the session is ready, a credential check,
 * then the server list and permission to play. The set m_loggedIn ties the steps together: an
 * accepted login puts the session in, and the list and play requests look it up there. A refused
 * login or a closed session takes it out again. Other opcodes are ignored.
 */
#include "tools/testserver/LoginServer.h"

#include "tools/testserver/TestBodyReader.h"
#include "tools/testserver/TestMessageWriter.h"
#include "tools/testserver/TestOpcode.h"
#include "tools/testserver/TestPeerSession.h"

LoginServer::LoginServer(const TestServerConfig &config, QObject *parent)
    : TestServer(QStringLiteral("login"), config, parent)
{}

void LoginServer::handleMessage(TestPeerSession &session, quint16 opcode, const QByteArray &body)
{
    switch (opcode) {
    case eOpSessionReady:
        sendPayload(session, TestMessageWriter::chatPrompt(
                                 QStringLiteral("Please enter your user name and password.")));
        break;
    case eOpLogin:
        handleLogin(session, body);
        break;
    case eOpServerListRequest:
        // A list request before login is only logged and gets no answer, unlike a play request,
        // which is answered with a refusal.
        if (!m_loggedIn.contains(&session)) {
            log(QStringLiteral("%1 server list requested before login").arg(peerName(session)));
            break;
        }
        sendPayload(session,
                    TestMessageWriter::serverList(config().worlds, QStringLiteral("127.0.0.1")));
        break;
    case eOpPlayGameRequest:
        handlePlayRequest(session, body);
        break;
    default:
        break;
    }
}

void LoginServer::handleLogin(TestPeerSession &session, const QByteArray &body)
{
    TestBodyReader reader(body);
    // The first 10 bytes are skipped; two NUL-terminated texts follow, user then digest, and the
    // one ok() check covers all three steps.
    reader.seek(10);
    const QString user = QString::fromUtf8(reader.text());
    const QByteArray digest = reader.text();
    if (!reader.ok()) {
        log(QStringLiteral("%1 unreadable Login").arg(peerName(session)));
        sendPayload(session, TestMessageWriter::loginAccepted(false, 0, QString()));
        return;
    }
    // The client writes the digest as text: its bytes up to the first zero.
    QByteArray expected = config().passwordDigest;
    // A digest with its first zero at index 5 compares as its first 5 bytes; one without a zero
    // compares whole.
    const int zero = expected.indexOf('\0');
    if (zero >= 0)
        expected.truncate(zero);

    const bool knownUser = user == config().user;
    const bool accepted = knownUser && digest == expected;
    // One arg() call with three texts fills the places in a single pass, so a user name containing
    // %3 is logged unchanged.
    log(QStringLiteral("%1 login of user '%2' %3")
            .arg(peerName(session), user,
                 accepted    ? QStringLiteral("accepted")
                 : knownUser ? QStringLiteral("refused: wrong password")
                             : QStringLiteral("refused: unknown user")));
    if (accepted)
        m_loggedIn.insert(&session);
    else
        m_loggedIn.remove(&session);
    sendPayload(session, TestMessageWriter::loginAccepted(accepted, config().accountID,
                                                          config().sessionKey));
}

void LoginServer::handlePlayRequest(TestPeerSession &session, const QByteArray &body)
{
    TestBodyReader reader(body);
    const quint16 sequence = reader.u16();
    reader.seek(10);
    const quint32 serverID = reader.u32();
    // The ID at offset 10 needs a body of at least 14 bytes; a shorter one is logged and gets no
    // reply.
    if (!reader.ok()) {
        log(QStringLiteral("%1 unreadable PlayGameRequest").arg(peerName(session)));
        return;
    }
    bool allowed = false;
    if (m_loggedIn.contains(&session)) {
        for (const TestWorld &world : config().worlds)
            allowed = allowed || (world.serverID == serverID && world.status == 2);
    }
    log(QStringLiteral("%1 play request %2 for world %3 %4")
            .arg(peerName(session))
            .arg(sequence)
            .arg(serverID)
            .arg(allowed ? QStringLiteral("granted") : QStringLiteral("refused")));
    sendPayload(session,
                TestMessageWriter::playGameResponse(allowed, allowed ? 0 : PLAY_REFUSED, serverID));
}

void LoginServer::sessionClosed(TestPeerSession &session)
{
    // The set holds bare pointers: a later session at the same address would otherwise count as
    // logged in.
    m_loggedIn.remove(&session);
}
