#ifndef TARVANE_GAME_CLIENT_GAMECLIENT_H
#define TARVANE_GAME_CLIENT_GAMECLIENT_H

#include "core/catalogue/SpawnState.h"
#include "core/catalogue/ZoneInfo.h"
#include "core/catalogue/ZonePoint.h"
#include "core/math/Vectors.h"
#include "game/zone/PlayerUpdateSink.h"

#include <QObject>
#include <QString>
#include <QVector>

class ChannelMessageMessage;
class Game;
class Launcher;
class Message;
class Timer;
class Zone;

// Ties the network launcher to the game world: remembers the login, follows the launcher's
// stages through zone entry, camping and leaving, turns zone messages into changes of the
// zone and the log, and sends the player's movement and chat.
class GameClient : public QObject, public PlayerUpdateSink
{
    Q_OBJECT

public:
    static constexpr int NEW_ZONE_TIMEOUT = 3000;
    static constexpr int CAMP_DELAY = 30000;
    // From the spawn request to the zone server's second SendExpZonein.
    static constexpr int ZONE_ENTRY_TIMEOUT = 5000;
    static constexpr int DEFAULT_LOGIN_PORT = 5998;
    // Chat channel, language and skill of typed text.
    static constexpr unsigned int SAY_CHANNEL = 8;
    static constexpr unsigned int SAY_LANGUAGE = 0;
    static constexpr unsigned int SAY_SKILL = 100;

    GameClient(Launcher *launcher, Game *game);
    ~GameClient() override;
    GameClient(const GameClient &) = delete;
    GameClient &operator=(const GameClient &) = delete;

    Launcher *launcher() const { return m_launcher; }
    Game *game() const { return m_game; }
    const QVector<ZonePoint> &zonePoints() const { return m_zonePoints; }
    Timer *newZoneTimer() const { return m_newZoneTimer; }
    Timer *campTimer() const { return m_campTimer; }
    Timer *zoneEntryTimer() const { return m_zoneEntryTimer; }

    bool isConnected() const;
    bool isChangingZones() const;
    void logout();
    // While camping: how long until the player leaves the zone, and how to stay; else empty.
    QString campingText() const;
    // The player moves while camping: camping ends and the player stays.
    void stayInZone();

    void sendPlayerUpdate(unsigned short spawnID, const SpawnState &state) override;
    void sendTextMessage(QString text);
    // Asks the server to move the player there, within the zone or into another one.
    void gotoZone(const vec3 &position, unsigned short zoneID);
    void changeZone(unsigned zonePointID) override;

signals:
    // The password could not be remembered; said once a run.
    void loginNotRemembered(const QString &reason);

public slots:
    void handleStageChange();
    void handleMessage(Message &message);
    void handleZoneLoadMessage(Message &message);
    void handleZoneActorMessage(Message &message);
    void handleZoneObjectMessage(Message &message);
    void handleZoneLoadFinished();
    void handleZoneLoadFailed(QString name);
    void handleCampReady();

private:
    void restoreLogin();
    void rememberLogin();
    void loadZoneAssets(const ZoneInfo &info);
    void leaveZone();
    void handleSecondExpZonein();
    void handleZoneChangeRequest(Message &message);
    void requestSpawns();
    void handleNewZoneTimeout();
    void writeLog(const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(2, 3);
    // A line for the user; the debug output has the message's raw form.
    void writeLogLine(QString line);
    // The name the zone shows over the spawn, or its number when it is not in the zone.
    QString spawnName(unsigned spawnID) const;
    // As the speaker wrote it: "You say, '...'" for the player's own lines.
    QString chatLine(const ChannelMessageMessage &message) const;

    Launcher *m_launcher;
    Game *m_game;
    Zone *m_zone;
    QVector<ZonePoint> m_zonePoints;
    bool m_expZoneinSent = false;
    bool m_newZoneReceived = false;
    Timer *m_newZoneTimer;
    Timer *m_campTimer;
    Timer *m_zoneEntryTimer;
    // Why the zone did not load, while the zone server is asked for it again.
    QString m_loadFailure;
    bool m_credentialsReported = false;
};

#endif
