#ifndef TARVANE_TESTS_NETWORK_LAUNCHER_LAUNCHERRIG_H
#define TARVANE_TESTS_NETWORK_LAUNCHER_LAUNCHERRIG_H

#include "tests/network/launcher/ZoneChangeServer.h"

#include "core/log/Log.h"
#include "network/Launcher.h"
#include "tools/testserver/LoginServer.h"
#include "tools/testserver/TestServerConfig.h"
#include "tools/testserver/WorldServer.h"

#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>

// A launcher and the three test servers on loopback, all on one protocol
// clock that moves only when the test steps it.
class LauncherRig
{
public:
    static constexpr int STEP_MS = 10;
    static constexpr int MAX_SLICE_MS = 100;
    static constexpr const char *PASSWORD = "secret";

    explicit LauncherRig(const TestServerConfig &config = TestServerConfig::defaults(2));

    // STEP_MS of protocol time: every clock and server ticks, then what the
    // sockets hold is handled.
    void step();
    // Moves protocol time on by ms in slices of at most MAX_SLICE_MS.
    void advance(int ms);
    bool runUntil(const std::function<bool()> &done, int maxSteps = 3000);
    bool runToStage(LaunchStage stage, int maxSteps = 3000);
    // Runs a while and says whether the stage stayed as it was.
    bool staysAt(LaunchStage stage, int steps = 30);

    bool walkToServerSelection();
    bool walkToCharacterSelection();
    bool walkToLoadingZone();

    bool logged(const QString &line) const { return log.lines().contains(line); }
    int serverLogged(const QString &part) const;

private:
    void tick(int ms);

public:
    int64_t now = 1000;
    TestServerConfig config;
    Log log;
    QStringList serverLog;
    QVector<LaunchStage> stages;
    LoginServer login;
    WorldServer world;
    ZoneChangeServer zone;
    Launcher launcher;
};

#endif
