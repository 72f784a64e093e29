#ifndef TARVANE_TOOLS_TESTSERVER_WORLDSERVER_H
#define TARVANE_TOOLS_TESTSERVER_WORLDSERVER_H

#include "tools/testserver/TestServer.h"

#include <QSet>

// World login with the session key from the login server, the character list
// and the way into the world: the zone server's address for a known
// character, ZoneUnavail otherwise.
class WorldServer : public TestServer
{
    Q_OBJECT

public:
    explicit WorldServer(const TestServerConfig &config, QObject *parent = nullptr);

    // The port named in ZoneServerInfo; the configured zone port until set.
    void setZonePort(quint16 port) { m_zonePort = port; }
    quint16 zonePort() const { return m_zonePort; }
    // The characters as the list tells them, each in the zone it is in now.
    const QVector<TestCharacter> &characters() const { return m_characters; }

public slots:
    // A character that changed zones is listed in its new zone.
    void setCharacterZone(const QString &name, unsigned short zoneID);

protected:
    void handleMessage(TestPeerSession &session, quint16 opcode, const QByteArray &body) override;
    void sessionClosed(TestPeerSession &session) override;

private:
    void handleLoginInfo(TestPeerSession &session, const QByteArray &body);
    void handleEnterWorld(TestPeerSession &session, const QByteArray &body);

    quint16 m_zonePort;
    QVector<TestCharacter> m_characters;
    QSet<TestPeerSession *> m_loggedIn;
};

#endif
