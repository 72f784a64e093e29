#ifndef TARVANE_TOOLS_TESTSERVER_LOGINSERVER_H
#define TARVANE_TOOLS_TESTSERVER_LOGINSERVER_H

#include "tools/testserver/TestServer.h"

#include <QSet>

// Login exchange for the one configured account: the prompt after
// SessionReady, the SHA-1 check of Login, the server list and play permission.
class LoginServer : public TestServer
{
    Q_OBJECT

public:
    // Reason sent with a refused play permission.
    static constexpr quint16 PLAY_REFUSED = 1;

    explicit LoginServer(const TestServerConfig &config, QObject *parent = nullptr);

protected:
    void handleMessage(TestPeerSession &session, quint16 opcode, const QByteArray &body) override;
    void sessionClosed(TestPeerSession &session) override;

private:
    void handleLogin(TestPeerSession &session, const QByteArray &body);
    void handlePlayRequest(TestPeerSession &session, const QByteArray &body);

    QSet<TestPeerSession *> m_loggedIn;
};

#endif
