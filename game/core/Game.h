#ifndef TARVANE_GAME_CORE_GAME_H
#define TARVANE_GAME_CORE_GAME_H

#include "game/core/LocalZoneHost.h"

#include <QObject>
#include <QString>

class CredentialStore;
class GameClient;
class Launcher;
class Log;
class QSettings;
class ZoneList;

// Root of the game world: the zone of a LocalZoneHost, with the user's settings, the zone
// list and, in the online client, the network glue. GUI thread only.
class Game : public QObject, public LocalZoneHost
{
    Q_OBJECT

public:
    // The remembered password goes to credentials, which the game takes over; without one the
    // desktop's secure store is used. The game takes over settings too; without them it opens
    // the user's.
    explicit Game(Log *log = nullptr, Launcher *launcher = nullptr,
                  CredentialStore *credentials = nullptr, QSettings *settings = nullptr);
    ~Game() override;
    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    GameClient *client() const { return m_client; }
    ZoneList *zones() const { return m_zones; }
    QSettings *settings() const { return m_settings; }
    CredentialStore *credentials() const { return m_credentials; }
    Log *log() const { return m_log; }
    void setLog(Log *log) { m_log = log; }

    // The settings group of the zone's short name.
    QVariantMap userZoneValues(const QString &shortName) const override;
    PlayerUpdateSink *playerUpdates() const override;

    // Advances the packs and the zone to the world clock.
    void update();

    QString assetPath() const;
    // Stores the path in the settings, for this run and the next ones.
    void setAssetPath(QString path);
    // Uses the path for this run only; the stored one stays for the next run.
    void useAssetPathForThisRun(QString path);

    // Culling keeps the camera's frustum of this moment until unFreezeFrustum.
    void freezeFrustum();
    void unFreezeFrustum();

    // Frees the graphics resources of the world; the settings, zone list and flags stay.
    void clear();

private:
    void updateZones();

    GameClient *m_client = nullptr;
    ZoneList *m_zones = nullptr;
    QString m_runAssetPath;
    double m_lastUpdate = 0.0;
    FrameStat *m_updateStat = nullptr;
    QSettings *m_settings = nullptr;
    Log *m_log = nullptr;
    CredentialStore *m_credentials = nullptr;
};

#endif
