#include "network/launcher/Launcher.h"

#include "core/catalogue/ZonePoint.h"
#include "core/log/Log.h"
#include "core/message/LoginAcceptedMessage.h"
#include "core/message/Message.h"
#include "core/message/PlayGameResponseMessage.h"
#include "core/message/SendCharInfoMessage.h"
#include "core/message/ServerListResponseMessage.h"
#include "core/message/ZoneChangeMessage.h"
#include "core/message/ZoneServerInfoMessage.h"
#include "network/connections/LoginClient.h"
#include "network/connections/WorldClient.h"
#include "network/connections/ZoneClient.h"
#include "network/time/Clock.h"
#include "network/time/Timer.h"
#include "network/transport/Session.h"

#include <QTimer>
#include <QtDebug>

#include <cstdarg>

namespace {

const char *const STAGE_NAMES[] = {
    "eLaunchEnterLogin",      "eLaunchSendingLogin",  "eLaunchSelectServer",
    "eLaunchRequestingPlay",  "eLaunchEnteringWorld", "eLaunchEnteredWorld",
    "eLaunchSelectCharacter", "eLaunchEnteringZone",  "eLaunchLoadingZone",
    "eLaunchEnteredZone",     "eLaunchCamping",       "eLaunchLeavingZone",
    "eLaunchLeftZone",        "eLaunchChangingZone"};

const int STAGE_COUNT = int(sizeof(STAGE_NAMES) / sizeof(STAGE_NAMES[0]));

} // namespace

Launcher::Launcher(Log *log, QObject *parent)
    : QObject(parent), m_clock(new Clock(CLOCK_INTERVAL, log, this)), m_log(log),
      m_loginTimeout(m_clock->create(BASE_TIMEOUT, "Login timeout")),
      m_playTimeout(m_clock->create(BASE_TIMEOUT, "Play timeout")),
      m_worldLoginTimeout(m_clock->create(3 * BASE_TIMEOUT, "World login timeout")),
      m_worldEntryTimeout(m_clock->create(BASE_TIMEOUT, "World entry timeout")),
      m_characterListTimeout(m_clock->create(CHARACTER_LIST_TIMEOUT, "Character list timeout")),
      m_logoutTimeout(m_clock->create(LOGOUT_TIMEOUT, "Logout timeout")),
      m_baseTimeout(BASE_TIMEOUT), m_login(new LoginClient(m_clock, log, this)),
      m_world(new WorldClient(m_clock, log, this)), m_zone(new ZoneClient(m_clock, log, this)),
      m_playCounter(0), m_loginPort(0), m_stage(eLaunchEnterLogin), m_pendingZoneID(0),
      m_worldPort(WORLD_PORT), m_closing(false), m_playAfterLogin(false)
{
    connect(m_login, &Connection::stateChanged, this, &Launcher::handleLoginStateChange);
    connect(m_login, &Connection::messageReceived, this, &Launcher::handleLoginMessage);
    connect(m_world, &Connection::stateChanged, this, &Launcher::handleWorldStateChange);
    connect(m_world, &Connection::messageReceived, this, &Launcher::handleWorldMessage);
    connect(m_zone, &Connection::stateChanged, this, &Launcher::handleZoneStateChange);
    connect(m_zone, &Connection::messageReceived, this, &Launcher::handleZoneMessage);
    connect(m_login, &Connection::messageUndecodable, this, [this](MessageID id) {
        if (id == MessageID::LoginAccepted)
            failLogin();
    });
    connect(m_login, &Connection::lost, this, &Launcher::handleLoginLost);
    connect(m_world, &Connection::lost, this, &Launcher::handleWorldLost);
    connect(m_zone, &Connection::lost, this, &Launcher::handleZoneLost);
    connect(m_clock, &Clock::ticked, this, &Launcher::checkWorldEntry);
    Timer *timers[] = {m_loginTimeout,         m_playTimeout,   m_worldLoginTimeout,
                       m_characterListTimeout, m_logoutTimeout, m_worldEntryTimeout};
    for (Timer *timer : timers)
        connect(timer, &Timer::elapsed, this, [this, timer] { handleTimeout(timer); });
}

Launcher::~Launcher()
{
    // Closing the connections must not walk the stages any more.
    Connection *connections[] = {m_zone, m_world, m_login};
    for (Connection *connection : connections) {
        QObject::disconnect(connection, nullptr, this, nullptr);
        delete connection;
    }
    delete m_clock;
}

QString Launcher::stageName(int stage)
{
    if (stage < 0 || stage >= STAGE_COUNT)
        return QStringLiteral("eLaunchInvalid");
    return QString::fromLatin1(STAGE_NAMES[stage]);
}

LaunchStage Launcher::interactiveStageFor(int stage)
{
    if (stage >= eLaunchSelectServer && stage <= eLaunchEnteringWorld)
        return eLaunchSelectServer;
    if (stage >= eLaunchEnteredWorld && stage <= eLaunchEnteringZone)
        return eLaunchSelectCharacter;
    if (stage >= eLaunchLoadingZone && stage <= eLaunchChangingZone)
        return eLaunchEnteredZone;
    return eLaunchEnterLogin;
}

void Launcher::setStage(LaunchStage stage)
{
    if (stage == m_stage)
        return;
    qDebug("Changing stage: %s -> %s", qPrintable(stageName(m_stage)),
           qPrintable(stageName(stage)));
    m_stage = stage;
    stopTimersBesides(stage);
    watchConnections();
    if (stage == eLaunchLeavingZone)
        m_logoutTimeout->start();
    emit launchStageChanged();
}

void Launcher::stopTimersBesides(LaunchStage stage)
{
    // A wait ends with the stage it belongs to, however that stage was left.
    if (stage != eLaunchSendingLogin)
        m_loginTimeout->clear();
    if (stage != eLaunchRequestingPlay)
        m_playTimeout->clear();
    if (stage != eLaunchEnteringWorld)
        m_worldLoginTimeout->clear();
    if (stage != eLaunchEnteredWorld)
        m_characterListTimeout->clear();
    if (stage != eLaunchEnteringZone)
        m_worldEntryTimeout->clear();
    if (stage != eLaunchLeavingZone && stage != eLaunchLeftZone)
        m_logoutTimeout->clear();
}

void Launcher::watchConnections()
{
    // Each session is watched while the user may wait on it for a long time.
    m_login->setWatched(m_stage == eLaunchSelectServer);
    m_world->setWatched(m_stage == eLaunchEnteredWorld || m_stage == eLaunchSelectCharacter);
    m_zone->setWatched(m_stage >= eLaunchLoadingZone && m_stage <= eLaunchLeavingZone);
}

// A session that stopped answering or stalled for good ends the wait it belongs to now.

void Launcher::handleLoginLost()
{
    if (m_stage == eLaunchSendingLogin) {
        handleTimeout(m_loginTimeout);
    } else if (m_stage == eLaunchRequestingPlay) {
        handleTimeout(m_playTimeout);
    } else {
        // Enter World logs in again on a new session.
        qDebug("The login session stopped answering; it is closed.");
        closeConnection(m_login);
    }
}

void Launcher::handleWorldLost()
{
    switch (m_stage) {
    case eLaunchEnteringWorld:
        handleTimeout(m_worldLoginTimeout);
        return;
    case eLaunchEnteredWorld:
        handleTimeout(m_characterListTimeout);
        return;
    case eLaunchEnteringZone:
        if (m_zone->state() == eDisconnected)
            handleTimeout(m_worldEntryTimeout);
        return;
    case eLaunchSelectCharacter:
        goBackBecause(QStringLiteral("The world server stopped answering."));
        toServerSelection();
        return;
    default:
        return;
    }
}

void Launcher::handleZoneLost()
{
    if (m_stage == eLaunchEnteringZone) {
        handleTimeout(m_worldEntryTimeout);
        return;
    }
    if (m_stage < eLaunchLoadingZone || m_stage > eLaunchLeavingZone)
        return;
    goBackBecause(QStringLiteral("The zone server stopped answering."));
    // Camping and logging out of a session that is gone wait for nothing.
    if (m_stage == eLaunchEnteredZone || m_stage == eLaunchCamping || m_stage == eLaunchLeavingZone)
        setStage(eLaunchLeftZone);
    toCharacterSelection();
}

void Launcher::checkWorldEntry()
{
    if (m_stage != eLaunchEnteringZone || m_worldReopened || m_zone->state() != eDisconnected)
        return;
    const Session *session = m_world->session();
    if (!session)
        return;
    const int64_t sent = session->unacknowledgedSince();
    if (sent < 0 || session->lastReceived() >= sent || m_clock->now() - sent < WORLD_PROBE_MS)
        return;
    // A restarted server ignores what comes in on a session it does not know.
    qDebug("The world server did not acknowledge the entry; logging in to it again.");
    m_worldReopened = true;
    m_enterAfterWorldLogin = true;
    connectToWorldServer();
}

void Launcher::setNotice(const QString &notice)
{
    if (notice == m_notice)
        return;
    m_notice = notice;
    emit noticeChanged();
}

void Launcher::goBackBecause(const QString &reason)
{
    writeLog("%s", qPrintable(reason));
    setNotice(reason);
}

void Launcher::handleTimeout(Timer *timer)
{
    if (timer == m_loginTimeout) {
        goBackBecause(
            m_login->state() != eConnected ? QStringLiteral("The login server did not answer.")
            : m_loginAccepted ? QStringLiteral("The login server did not send the server list.")
                              : QStringLiteral("The login server did not answer the login."));
        toLoginEntry();
    } else if (timer == m_playTimeout) {
        goBackBecause(QStringLiteral("The login server did not answer the play request."));
        // The answer may be lost for good: the next press logs in again on a new session.
        closeConnection(m_login);
        toServerSelection();
    } else if (timer == m_worldLoginTimeout) {
        goBackBecause(m_world->state() != eConnected
                          ? QStringLiteral("The world server did not answer.")
                          : QStringLiteral("The world server did not accept the login."));
        toServerSelection();
    } else if (timer == m_characterListTimeout) {
        goBackBecause(QStringLiteral("The world server did not send the character list."));
        toServerSelection();
    } else if (timer == m_worldEntryTimeout) {
        goBackBecause(m_zone->state() != eConnected
                          ? QStringLiteral("The world server did not send the zone server.")
                          : QStringLiteral("The zone server did not answer the zone entry."));
        toCharacterSelection();
    } else if (timer == m_logoutTimeout) {
        goBackBecause(QStringLiteral("The zone server did not end the session after the logout."));
        // Ends the zone session as its disconnect would have.
        if (m_stage == eLaunchLeavingZone)
            setStage(eLaunchLeftZone);
        toCharacterSelection();
    }
}

void Launcher::toCharacterSelectionBecause(const QString &reason)
{
    goBackBecause(reason);
    toCharacterSelection();
}

bool Launcher::setLoginHost(const QString &host)
{
    QHostAddress address;
    if (!address.setAddress(host))
        return false;
    m_loginHost = address;
    return true;
}

bool Launcher::canSendToZone() const
{
    switch (m_stage) {
    case eLaunchLoadingZone:
    case eLaunchEnteredZone:
    case eLaunchCamping:
    case eLaunchLeavingZone:
    case eLaunchChangingZone:
        return true;
    default:
        return false;
    }
}

NetworkResult Launcher::send(Message &message)
{
    return canSendToZone() ? m_zone->send(message) : eNetworkUnavailable;
}

NetworkResult Launcher::sendEmpty(MessageID id)
{
    return canSendToZone() ? m_zone->sendEmpty(id) : eNetworkUnavailable;
}

void Launcher::changeZone(const ZonePoint &point)
{
    if (m_stage != eLaunchEnteredZone || isChangingZones())
        return;
    qDebug("Requesting zone change (pointID = %d) to zoneID %d (%f %f %f)", int(point.pointID),
           int(point.zoneID), double(point.x), double(point.y), double(point.z));
    m_pendingZoneID = point.zoneID;
    ZoneChangeMessage message;
    message.name = m_currentCharName;
    message.zoneID = point.zoneID;
    message.instance = point.instance;
    message.x = point.x;
    message.y = point.y;
    message.z = point.z;
    message.raw80 = 0;
    message.status = 0;
    m_zone->send(message);
}

void Launcher::writeLog(const char *format, ...)
{
    if (!m_log)
        return;
    va_list args;
    va_start(args, format);
    m_log->writeLineV(format, args);
    va_end(args);
}

void Launcher::closeConnection(Connection *connection)
{
    // The launcher has already chosen the next stage; the connection's own
    // disconnect handling must not choose another.
    const bool wasClosing = m_closing;
    m_closing = true;
    connection->disconnect();
    m_closing = wasClosing;
}

// Login server.

void Launcher::connectToLoginServer()
{
    if (m_stage == eLaunchEnterLogin) {
        setNotice(QString());
        m_playAfterLogin = false;
    }
    m_loginAccepted = false;
    m_login->connect(m_loginHost, m_loginPort);
    setStage(eLaunchSendingLogin);
}

void Launcher::handleLoginStateChange(ConnectionState state)
{
    if (state == eConnected) {
        writeLog("Connected to the login server.");
        m_login->sessionReady();
        m_loginTimeout->start();
    } else if (state == eDisconnected) {
        writeLog("Disconnected from the login server.");
        if (!m_closing && m_stage < eLaunchEnteringWorld) {
            goBackBecause(m_stage == eLaunchSendingLogin && !m_loginAccepted
                              ? QStringLiteral("The login server did not answer.")
                              : QStringLiteral("The login server closed the session."));
            toLoginEntry();
        }
    }
}

void Launcher::handleLoginMessage(Message &message)
{
    message.setHandled(true);
    switch (message.id()) {
    case MessageID::ChatMessage:
        m_login->login(m_userName, m_password);
        break;
    case MessageID::LoginAccepted:
        handleLoginAccepted(message);
        break;
    case MessageID::ServerListResponse:
        handleServerList(message);
        break;
    case MessageID::PlayGameResponse:
        handlePlayResponse(message);
        break;
    default:
        message.setHandled(false);
        break;
    }
    emit messageReceived(message);
}

void Launcher::handleLoginAccepted(Message &message)
{
    const LoginAcceptedMessage *accepted = messageCast<LoginAcceptedMessage>(&message);
    if (accepted && accepted->result == 1 && accepted->account != -1) {
        writeLog("Successfully logged in.");
        m_loginAccepted = true;
        m_sessionKey = accepted->key;
        if (m_playAfterLogin && m_servers.size() > 0) {
            // The list at hand still holds the server to play on.
            m_loginTimeout->clear();
            setStage(eLaunchSelectServer);
            m_playAfterLogin = false;
            play();
            return;
        }
        m_login->listServers();
    } else {
        failLogin();
    }
}

void Launcher::failLogin()
{
    goBackBecause(QStringLiteral("Failed to log in."));
    toLoginEntry();
}

void Launcher::handleServerList(Message &message)
{
    const ServerListResponseMessage *response = messageCast<ServerListResponseMessage>(&message);
    if (!response)
        return;
    m_servers.clear();
    for (const ServerInfo &server : response->servers)
        m_servers.append(server);
    m_loginTimeout->clear();
    setStage(eLaunchSelectServer);
    emit serverListUpdated();
    if (m_playAfterLogin) {
        m_playAfterLogin = false;
        play();
    }
}

// Play permission.

void Launcher::play()
{
    if (m_sessionKey.isEmpty()) {
        writeLog("Must be logged in to play.");
        return;
    }
    const ServerInfo *server = m_servers.currentServer();
    if (!server) {
        writeLog("No server was selected.");
        return;
    }
    setNotice(QString());
    if (m_login->state() == eDisconnected && m_worldRetryAllowed &&
        server->serverID == m_grantedServerID) {
        // The permission that the world did not take up holds for one more try.
        setStage(eLaunchEnteringWorld);
        m_worldLoginTimeout->start();
        connectToWorldServer();
        m_worldRetryAllowed = false;
        return;
    }
    if (m_login->state() == eDisconnected) {
        // Going back from the world closed the login session: log in again, then play.
        m_playAfterLogin = true;
        connectToLoginServer();
        return;
    }
    setStage(eLaunchRequestingPlay);
    m_playTimeout->start();
    writeLog("Requesting play permission for world server '%s' (ID=%d).", qPrintable(server->name),
             int(server->serverID));
    m_playCounter++;
    m_login->play(server->serverID, unsigned(m_playCounter));
}

void Launcher::handlePlayResponse(Message &message)
{
    const PlayGameResponseMessage *response = messageCast<PlayGameResponseMessage>(&message);
    if (!response)
        return;
    const ServerInfo *server = m_servers.currentServer();
    const QString name = server ? server->name : QString();
    if (response->allowed != 1) {
        writeLog("Play permission denied for server '%s' (ID=%d), reason = %d.", qPrintable(name),
                 int(response->serverID), int(response->reason));
        setNotice(QStringLiteral("The server refused to let you play (reason %1).")
                      .arg(response->reason));
        toServerSelection();
        return;
    }
    writeLog("Play permission granted for server '%s' (ID=%d).", qPrintable(name),
             int(response->serverID));
    m_playTimeout->clear();
    setStage(eLaunchEnteringWorld);
    m_worldLoginTimeout->start();
    closeConnection(m_login);
    // Going back before the delay has run out leaves the world server alone.
    QTimer::singleShot(WORLD_CONNECT_DELAY, this, [this] {
        if (m_stage == eLaunchEnteringWorld)
            connectToWorldServer();
    });
}

// World server.

void Launcher::connectToWorldServer()
{
    const ServerInfo *server = m_servers.currentServer();
    if (!server) {
        writeLog("No server was selected.");
        toServerSelection();
        return;
    }
    QHostAddress host;
    if (!host.setAddress(server->host)) {
        writeLog("Failed to parse world server address.");
        toServerSelection();
        return;
    }
    // A world session still open from before the zone would swallow the
    // new login, which only a fresh session sends.
    if (m_world->state() != eDisconnected)
        closeConnection(m_world);
    setStage(eLaunchEnteringWorld);
    // Started by the play grant; on the way back from a zone it starts here.
    if (!m_worldLoginTimeout->active())
        m_worldLoginTimeout->start();
    // Until the character list comes, a failure may try this world once more.
    m_grantedServerID = server->serverID;
    m_worldRetryAllowed = true;
    m_world->connect(host, m_worldPort);
}

void Launcher::handleWorldStateChange(ConnectionState state)
{
    if (state == eConnected) {
        writeLog("Connected to the world server.");
        m_world->login(unsigned(m_playCounter), m_sessionKey, isChangingZones());
        m_worldLoginTime.start();
    } else if (state == eDisconnected) {
        writeLog("Disconnected from the world server.");
        if (!m_closing && m_stage < eLaunchEnteringZone) {
            goBackBecause(m_stage == eLaunchEnteringWorld
                              ? QStringLiteral("The world server did not answer.")
                              : QStringLiteral("The world server closed the session."));
            toServerSelection();
        }
    }
}

void Launcher::handleWorldMessage(Message &message)
{
    message.setHandled(true);
    switch (message.id()) {
    case MessageID::EnterWorld:
        m_worldLoginTimeout->clear();
        setStage(eLaunchEnteredWorld);
        m_characterListTimeout->start();
        m_world->worldClientReady();
        if (isChangingZones() && m_characters.setCurrentName(m_currentCharName))
            enterWorld();
        break;
    case MessageID::GuildsList:
        writeLog("Guild list message received after %.2f s.",
                 m_worldLoginTime.isValid() ? m_worldLoginTime.elapsed() / 1000.0 : 0.0);
        break;
    case MessageID::SendCharInfo:
        handleCharacterList(message);
        break;
    case MessageID::ZoneServerInfo:
        handleZoneServerInfo(message);
        break;
    case MessageID::ZoneUnavail:
        writeLog("The zone is unavailable.");
        setStage(eLaunchSelectCharacter);
        break;
    default:
        message.setHandled(false);
        break;
    }
    emit messageReceived(message);
}

void Launcher::handleCharacterList(Message &message)
{
    const SendCharInfoMessage *info = messageCast<SendCharInfoMessage>(&message);
    if (!info)
        return;
    m_characters.clear();
    for (const CharacterInfo &character : info->characters)
        m_characters.append(character);
    // The permission has served its world login; the next play asks for a new one.
    m_worldRetryAllowed = false;
    if (m_stage == eLaunchEnteredWorld)
        setStage(eLaunchSelectCharacter);
    emit characterListUpdated();
    if (m_enterAfterWorldLogin && m_stage == eLaunchSelectCharacter &&
        m_characters.setCurrentName(m_currentCharName)) {
        m_enterAfterWorldLogin = false;
        enterWorld();
        // The press that found the old session dead still counts as the one press.
        m_worldReopened = true;
    }
}

void Launcher::enterWorld()
{
    const CharacterInfo *character = m_characters.current();
    if (!character)
        return;
    m_currentCharName = character->name;
    m_pendingZoneID = 0;
    m_worldReopened = false;
    m_enterAfterWorldLogin = false;
    setNotice(QString());
    setStage(eLaunchEnteringZone);
    m_worldEntryTimeout->start();
    m_world->enterWorld(m_currentCharName, false, false);
}

void Launcher::handleZoneServerInfo(Message &message)
{
    const ZoneServerInfoMessage *info = messageCast<ZoneServerInfoMessage>(&message);
    if (!info)
        return;
    writeLog("Entered world, zone server: %s:%d.", qPrintable(info->host), int(info->port));
    QHostAddress host;
    if (!host.setAddress(info->host)) {
        toCharacterSelectionBecause(QStringLiteral("Failed to parse zone server address."));
        return;
    }
    m_world->sendEmpty(MessageID::WorldComplete);
    m_zone->connect(host, info->port);
}

// Zone server.

void Launcher::handleZoneStateChange(ConnectionState state)
{
    if (state == eConnected) {
        writeLog("Connected to the zone server.");
        // The name chosen in enterWorld() stands in when the list has lost
        // its selection since.
        const CharacterInfo *character = m_characters.current();
        m_zone->enterZone(character ? character->name : m_currentCharName);
    } else if (state == eDisconnected) {
        writeLog("Disconnected from the zone server.");
        if (m_closing)
            return;
        if (m_stage == eLaunchEnteringZone || m_stage == eLaunchLoadingZone ||
            m_stage == eLaunchEnteredZone || m_stage == eLaunchCamping)
            goBackBecause(QStringLiteral("The zone server closed the session."));
        // The server ends the session after the logout, with or without its reply first;
        // camping in a session that has ended waits for nothing.
        if (m_stage == eLaunchEnteredZone || m_stage == eLaunchCamping ||
            m_stage == eLaunchLeavingZone)
            setStage(eLaunchLeftZone);
        // Losing the zone server leads where going back to character selection does.
        toCharacterSelection();
    }
}

void Launcher::handleZoneMessage(Message &message)
{
    switch (message.id()) {
    case MessageID::ZoneEntry:
        if (m_stage == eLaunchEnteringZone) {
            m_worldEntryTimeout->clear();
            setStage(eLaunchLoadingZone);
        }
        break;
    case MessageID::ZoneChange:
        handleZoneChange(message);
        message.setHandled(true);
        break;
    case MessageID::LogoutReply:
        setStage(eLaunchLeftZone);
        message.setHandled(true);
        break;
    default:
        break;
    }
    emit messageReceived(message);
}

void Launcher::handleZoneChange(Message &message)
{
    const ZoneChangeMessage *change = messageCast<ZoneChangeMessage>(&message);
    if (!change)
        return;
    if (change->status < 0) {
        writeLog("Zone change denied, status = %d.", change->status);
        m_pendingZoneID = 0;
        return;
    }
    if (m_stage == eLaunchChangingZone)
        return;
    writeLog("Zone change to zoneID %d granted.", int(change->zoneID));
    m_pendingZoneID = change->zoneID;
    setStage(eLaunchChangingZone);
    m_zone->sendEmpty(MessageID::SaveOnZoneReq);
    m_zone->sendEmpty(MessageID::DeleteSpawn);
}

// Going back.

void Launcher::toLoginEntry()
{
    m_enterAfterWorldLogin = false;
    m_worldRetryAllowed = false;
    switch (m_stage) {
    case eLaunchSendingLogin:
    case eLaunchSelectServer:
    case eLaunchRequestingPlay:
        setStage(eLaunchEnterLogin);
        closeConnection(m_login);
        break;
    case eLaunchEnteringWorld:
    case eLaunchEnteredWorld:
    case eLaunchSelectCharacter:
        m_pendingZoneID = 0;
        setStage(eLaunchEnterLogin);
        closeConnection(m_world);
        break;
    case eLaunchEnteringZone:
    case eLaunchLoadingZone:
    case eLaunchLeftZone:
    case eLaunchChangingZone:
        m_pendingZoneID = 0;
        setStage(eLaunchEnterLogin);
        closeConnection(m_zone);
        break;
    case eLaunchEnteredZone:
        setStage(eLaunchCamping);
        break;
    default:
        break;
    }
}

void Launcher::toServerSelection()
{
    m_enterAfterWorldLogin = false;
    switch (m_stage) {
    case eLaunchRequestingPlay:
        setStage(eLaunchSelectServer);
        break;
    // The server list is still at hand; Enter World logs in again first. A zone change
    // that was on its way is given up, so that the window shows the page.
    case eLaunchEnteringWorld:
    case eLaunchEnteredWorld:
    case eLaunchSelectCharacter:
        m_pendingZoneID = 0;
        closeConnection(m_world);
        closeConnection(m_login);
        setStage(eLaunchSelectServer);
        break;
    case eLaunchEnteringZone:
    case eLaunchLoadingZone:
    case eLaunchLeftZone:
    case eLaunchChangingZone:
        m_pendingZoneID = 0;
        closeConnection(m_zone);
        closeConnection(m_login);
        setStage(eLaunchSelectServer);
        break;
    case eLaunchEnteredZone:
        setStage(eLaunchCamping);
        break;
    default:
        break;
    }
}

void Launcher::toCharacterSelection()
{
    switch (m_stage) {
    case eLaunchEnteringZone:
    case eLaunchLoadingZone:
    case eLaunchLeftZone:
    case eLaunchChangingZone:
        closeConnection(m_zone);
        connectToWorldServer();
        break;
    case eLaunchEnteredZone:
        setStage(eLaunchCamping);
        break;
    default:
        break;
    }
}
