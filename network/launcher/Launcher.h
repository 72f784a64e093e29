#ifndef TARVANE_NETWORK_LAUNCHER_H
#define TARVANE_NETWORK_LAUNCHER_H

#include "core/message/MessageID.h"
#include "core/model/CharacterList.h"
#include "core/model/ServerList.h"
#include "network/connections/ConnectionState.h"
#include "network/launcher/LaunchStage.h"
#include "network/transport/NetworkResult.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>

class Clock;
class Connection;
class Log;
class LoginClient;
class Message;
class Timer;
class WorldClient;
class ZoneClient;
struct ZonePoint;

// Walks the user from the login screen into a zone and back, through the
// login, world and zone servers in turn.
class Launcher : public QObject
{
    Q_OBJECT

public:
    static constexpr unsigned int CLOCK_INTERVAL = 10;
    static constexpr int BASE_TIMEOUT = 5000;
    static constexpr int WORLD_PORT = 9000;
    // Delay between the play grant and the world connection.
    static constexpr int WORLD_CONNECT_DELAY = 100;
    // Waits after the world accepted the login, and after the logout.
    static constexpr int CHARACTER_LIST_TIMEOUT = 5000;
    static constexpr int LOGOUT_TIMEOUT = 5000;
    // An entry into the world that the world server's transport has not acknowledged by
    // then went to a session the server no longer knows: a new one is opened.
    static constexpr int WORLD_PROBE_MS = 1500;

    explicit Launcher(Log *log, QObject *parent = nullptr);
    ~Launcher() override;

    static QString stageName(int stage);
    static LaunchStage interactiveStageFor(int stage);

    LaunchStage stage() const { return m_stage; }
    void setStage(LaunchStage stage);
    ServerList *servers() { return &m_servers; }
    CharacterList *characters() { return &m_characters; }
    QString currentCharName() const { return m_currentCharName; }
    Clock *clock() const { return m_clock; }
    Log *log() const { return m_log; }
    void setLog(Log *log) { m_log = log; }

    LoginClient *loginClient() const { return m_login; }
    WorldClient *worldClient() const { return m_world; }
    ZoneClient *zoneClient() const { return m_zone; }

    QString userName() const { return m_userName; }
    void setUserName(const QString &userName) { m_userName = userName; }
    QString password() const { return m_password; }
    void setPassword(const QString &password) { m_password = password; }
    int loginPort() const { return m_loginPort; }
    void setLoginPort(int port) { m_loginPort = port; }
    QHostAddress loginHost() const { return m_loginHost; }
    void setLoginHost(const QHostAddress &host) { m_loginHost = host; }
    // Accepts a numeric address only; false leaves the host as it was.
    bool setLoginHost(const QString &host);
    // Port of every world server; WORLD_PORT unless a test server listens elsewhere.
    int worldPort() const { return m_worldPort; }
    void setWorldPort(int port) { m_worldPort = port; }

    bool isChangingZones() const { return m_pendingZoneID != 0; }

    // Why the launcher last went back, for the page the user lands on; empty once the user
    // acts again.
    QString notice() const { return m_notice; }
    void setNotice(const QString &notice);
    // Goes back to the character page because of what the reason says.
    void toCharacterSelectionBecause(const QString &reason);

    // Zone messages of the game client; only while it is in a zone.
    NetworkResult send(Message &message);
    NetworkResult sendEmpty(MessageID id);
    void changeZone(const ZonePoint &point);

signals:
    void launchStageChanged();
    void serverListUpdated();
    void characterListUpdated();
    void messageReceived(Message &message);
    void noticeChanged();

public slots:
    void connectToLoginServer();
    void play();
    void enterWorld();
    void toLoginEntry();
    void toServerSelection();
    void toCharacterSelection();

private slots:
    void handleLoginStateChange(ConnectionState state);
    void connectToWorldServer();
    void handleWorldStateChange(ConnectionState state);
    void handleZoneStateChange(ConnectionState state);
    void handleLoginMessage(Message &message);
    void handleWorldMessage(Message &message);
    void handleZoneMessage(Message &message);

private:
    void writeLog(const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(2, 3);
    bool canSendToZone() const;
    void closeConnection(Connection *connection);
    void handleLoginAccepted(Message &message);
    void handleServerList(Message &message);
    void handlePlayResponse(Message &message);
    void handleCharacterList(Message &message);
    void handleZoneServerInfo(Message &message);
    void handleZoneChange(Message &message);
    void handleTimeout(Timer *timer);
    void goBackBecause(const QString &reason);
    void failLogin();
    void stopTimersBesides(LaunchStage stage);
    void watchConnections();
    void handleLoginLost();
    void handleWorldLost();
    void handleZoneLost();
    void checkWorldEntry();

    Clock *m_clock;
    Log *m_log;
    Timer *m_loginTimeout;
    Timer *m_playTimeout;
    Timer *m_worldLoginTimeout;
    Timer *m_worldEntryTimeout;
    Timer *m_characterListTimeout;
    Timer *m_logoutTimeout;
    int m_baseTimeout;
    QElapsedTimer m_worldLoginTime;
    LoginClient *m_login;
    WorldClient *m_world;
    ZoneClient *m_zone;
    int m_playCounter;
    int m_loginPort;
    QHostAddress m_loginHost;
    QString m_userName;
    QString m_password;
    QString m_sessionKey;
    LaunchStage m_stage;
    ServerList m_servers;
    CharacterList m_characters;
    QString m_currentCharName;
    int m_pendingZoneID;
    int m_worldPort;
    // Set while the launcher closes a connection itself.
    bool m_closing;
    QString m_notice;
    // Enter World was pressed while the login session was closed: it plays once the new
    // login has brought the server list.
    bool m_playAfterLogin;
    bool m_loginAccepted = false;
    // Enter Zone was pressed on a world session found dead: it is pressed again once a new
    // world session has brought the character list.
    bool m_enterAfterWorldLogin = false;
    // Only one new world session for each press.
    bool m_worldReopened = false;
    // A world login that failed before the character list came may be tried once more
    // with the permission it had, on the same server.
    bool m_worldRetryAllowed = false;
    unsigned int m_grantedServerID = 0;
};

#endif
