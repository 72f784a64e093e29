/*
 * Plays the world stage of a login: it checks the session key a client presents, sends it the
 * character list, and then directs it to the zone server for the character it picks. Login must
 * come before entering, and m_loggedIn is what links the two messages of a session. Both work on
 * this server's own copy of the characters, which can be changed while it runs.
 */
#include "tools/testserver/WorldServer.h"

#include "tools/testserver/TestBodyReader.h"
#include "tools/testserver/TestMessageWriter.h"
#include "tools/testserver/TestOpcode.h"
#include "tools/testserver/TestPeerSession.h"

WorldServer::WorldServer(const TestServerConfig &config, QObject *parent)
    : TestServer(QStringLiteral("world"), config, parent), m_zonePort(config.zonePort),
      m_characters(config.characters)
{}

void WorldServer::setCharacterZone(const QString &name, unsigned short zoneID)
{
    // Only the copy in m_characters changes, not config(), and nothing is sent: a client sees the
    // new zone in the next list it gets after a login.
    for (TestCharacter &character : m_characters) {
        if (character.name == name)
            character.zoneID = zoneID;
    }
}

void WorldServer::handleMessage(TestPeerSession &session, quint16 opcode, const QByteArray &body)
{
    switch (opcode) {
    case eOpSendLoginInfo:
        handleLoginInfo(session, body);
        break;
    case eOpEnterWorld:
        handleEnterWorld(session, body);
        break;
    default:
        break;
    }
}

void WorldServer::handleLoginInfo(TestPeerSession &session, const QByteArray &body)
{
    TestBodyReader reader(body);
    const QByteArray number = reader.text();
    const QByteArray key = reader.text();
    // The flag is read at a set offset, however long the two texts before it were. It only alters
    // the log line; a client changing zones gets the same replies.
    reader.seek(188);
    const bool zoning = reader.u8() != 0;
    // One check after all the reads covers each of them, before any value is used.
    if (!reader.ok()) {
        log(QStringLiteral("%1 unreadable SendLoginInfo").arg(peerName(session)));
        return;
    }
    if (QString::fromLatin1(key) != config().sessionKey) {
        log(QStringLiteral("%1 world login %2 refused: unknown session key")
                .arg(peerName(session), QString::fromLatin1(number)));
        return;
    }
    log(QStringLiteral("%1 world login %2 accepted%3")
            .arg(peerName(session), QString::fromLatin1(number),
                 zoning ? QStringLiteral(", changing zones") : QString()));
    // Sessions are remembered by address, which is why sessionClosed() has to remove them: a later
    // session at the same address would otherwise count as logged in.
    m_loggedIn.insert(&session);
    sendPayload(session, TestMessageWriter::empty(eOpEnterWorld));
    sendPayload(session, TestMessageWriter::empty(eOpGuildsList));
    sendPayload(session, TestMessageWriter::characterList(m_characters));
}

void WorldServer::handleEnterWorld(TestPeerSession &session, const QByteArray &body)
{
    TestBodyReader reader(body);
    const QString name = QString::fromLatin1(reader.text(64));
    if (!reader.ok() || !m_loggedIn.contains(&session)) {
        log(QStringLiteral("%1 EnterWorld refused: %2")
                .arg(peerName(session),
                     reader.ok() ? QStringLiteral("not logged in") : QStringLiteral("unreadable")));
        // Unlike a refused login, which is only logged, a refused entry is answered.
        sendPayload(session, TestMessageWriter::empty(eOpZoneUnavail));
        return;
    }
    for (const TestCharacter &character : qAsConst(m_characters)) {
        // The comparison is exact, including case, and the first match ends the search.
        if (character.name != name)
            continue;
        log(QStringLiteral("%1 '%2' enters the world, zone server 127.0.0.1:%3")
                .arg(peerName(session), name)
                .arg(m_zonePort));
        sendPayload(session,
                    TestMessageWriter::zoneServerInfo(QStringLiteral("127.0.0.1"), m_zonePort));
        return;
    }
    log(QStringLiteral("%1 EnterWorld refused: no character '%2'").arg(peerName(session), name));
    sendPayload(session, TestMessageWriter::empty(eOpZoneUnavail));
}

void WorldServer::sessionClosed(TestPeerSession &session)
{
    m_loggedIn.remove(&session);
}
