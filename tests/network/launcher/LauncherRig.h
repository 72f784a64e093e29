#ifndef TARVANE_TESTS_NETWORK_LAUNCHER_LAUNCHERRIG_H
#define TARVANE_TESTS_NETWORK_LAUNCHER_LAUNCHERRIG_H

#include "tests/network/launcher/ZoneChangeServer.h"
#include "tests/support/SteppedLaunch.h"

#include "core/log/Log.h"
#include "network/launcher/Launcher.h"
#include "tools/testserver/LoginServer.h"
#include "tools/testserver/TestServerConfig.h"
#include "tools/testserver/WorldServer.h"

// A launcher and the three test servers on loopback, stepped on one protocol clock.
class LauncherRig : public SteppedLaunch
{
public:
    static constexpr const char *PASSWORD = "secret";

    explicit LauncherRig(const TestServerConfig &config = TestServerConfig::defaults(2));

    bool walkToLoadingZone();

    bool logged(const QString &line) const { return log.lines().contains(line); }

    // Order matters: config must exist before the servers built from it, and log before the
    // launcher that holds its address.
    TestServerConfig config;
    Log log;
    LoginServer login;
    WorldServer world;
    ZoneChangeServer zone;
    Launcher launcher;
};

#endif
