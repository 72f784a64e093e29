#ifndef TARVANE_TESTS_GAME_CLIENT_CLIENTRIG_H
#define TARVANE_TESTS_GAME_CLIENT_CLIENTRIG_H

#include "IsolatedSettings.h"
#include "RecordingZoneServer.h"

#include "tests/support/SteppedLaunch.h"

#include "core/log/Log.h"
#include "game/core/Game.h"
#include "network/launcher/Launcher.h"
#include "tools/testserver/LoginServer.h"
#include "tools/testserver/TestServerConfig.h"
#include "tools/testserver/WorldServer.h"

#include <QTemporaryDir>

#include <memory>

class GameClient;
class MemoryCredentialStore;
class Message;

// A game with its client and launcher, and the three test servers on loopback, stepped on
// one protocol clock. The settings live in a temporary directory and the password in a
// memory store. The asset directory holds a one-region zone archive for the zone of the test
// characters.
class ClientRig : public SteppedLaunch
{
public:
    // Without createGame the test fills the settings or the store first, then calls
    // createGame() itself.
    explicit ClientRig(const TestServerConfig &config = TestServerConfig::defaults(1),
                       bool createGame = true);
    ~ClientRig();

    static QString password() { return QStringLiteral("secret"); }

    void createGame();
    GameClient *client() const;
    // The archive of the characters' zone; false when it could not be written.
    bool writeZone();
    QString zoneName() const;
    unsigned short zoneID() const;

    bool walkIntoZone();

    // As if the zone server had sent the message.
    void deliver(Message &message);

    bool logged(const QString &line) const { return log.lines().contains(line); }

    IsolatedSettings settings;
    QTemporaryDir assets;
    TestServerConfig config;
    Log log;
    LoginServer login;
    WorldServer world;
    RecordingZoneServer zone;
    Launcher launcher;
    // Owned by the game once it exists.
    MemoryCredentialStore *credentials;
    std::unique_ptr<Game> game;
};

#endif
