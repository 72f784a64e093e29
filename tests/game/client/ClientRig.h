#ifndef TARVANE_TESTS_GAME_CLIENT_CLIENTRIG_H
#define TARVANE_TESTS_GAME_CLIENT_CLIENTRIG_H

#include "IsolatedSettings.h"
#include "RecordingZoneServer.h"

#include "core/log/Log.h"
#include "game/core/Game.h"
#include "network/Launcher.h"
#include "tools/testserver/LoginServer.h"
#include "tools/testserver/TestServerConfig.h"
#include "tools/testserver/WorldServer.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <cstdint>
#include <functional>
#include <memory>

class GameClient;
class MemoryCredentialStore;
class Message;

// A game with its client and launcher, and the three test servers on loopback, all on one
// protocol clock that moves only when the test steps it. The settings live in a temporary
// directory and the password in a memory store. The asset directory holds a one-region zone
// archive for the zone of the test characters.
class ClientRig
{
public:
    static constexpr int STEP_MS = 10;
    static constexpr int MAX_SLICE_MS = 100;

    // Without createGame the test fills the settings or the store first, then calls
    // createGame() itself.
    explicit ClientRig(const TestServerConfig &config = TestServerConfig::defaults(1),
                       bool createGame = true);
    ~ClientRig();
    ClientRig(const ClientRig &) = delete;
    ClientRig &operator=(const ClientRig &) = delete;

    static QString password() { return QStringLiteral("secret"); }

    void createGame();
    // The test servers' port and account in the launcher.
    void useTestLogin();
    GameClient *client() const;
    // The archive of the characters' zone; false when it could not be written.
    bool writeZone();
    QString zoneName() const;
    unsigned short zoneID() const;

    // STEP_MS of protocol time: the clock and every server tick, then what the sockets hold is
    // handled.
    void step();
    void advance(int ms);
    bool runUntil(const std::function<bool()> &done, int maxSteps = 3000);
    bool runToStage(LaunchStage stage, int maxSteps = 3000);

    bool walkToServerSelection();
    bool walkToCharacterSelection();
    bool walkIntoZone();

    // As if the zone server had sent the message.
    void deliver(Message &message);

    bool logged(const QString &line) const { return log.lines().contains(line); }
    int serverLogged(const QString &part) const;

private:
    void tick(int ms);

public:
    IsolatedSettings settings;
    QTemporaryDir assets;
    int64_t now = 1000;
    TestServerConfig config;
    Log log;
    QStringList serverLog;
    QVector<LaunchStage> stages;
    LoginServer login;
    WorldServer world;
    RecordingZoneServer zone;
    Launcher launcher;
    // Owned by the game once it exists.
    MemoryCredentialStore *credentials;
    std::unique_ptr<Game> game;
};

#endif
