#include "core/log/Log.h"
#include "network/launcher/Launcher.h"
#include "tests/support/SteppedLaunch.h"
#include "tools/testserver/LoginServer.h"
#include "tools/testserver/TestServerConfig.h"
#include "tools/testserver/WorldServer.h"
#include "tools/testserver/ZoneServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// From the press of "Login" to the zone server's answer to the zone entry, on the protocol
// clock of the stepped launch, with a share of the datagrams lost both ways. Every page is
// answered at once, as a user who clicks through would. The figure is protocol time, so that
// it shows what the timeouts and resends cost and not how busy the machine is.
namespace {

const int RUNS = 10;
// A run that has not reached the zone by then counts as this long.
const int MAX_PROTOCOL_MS = 120000;

class LossRig : public SteppedLaunch
{
public:
    explicit LossRig(const TestServerConfig &serverConfig)
        : config(serverConfig), login(config), world(config), zone(config), launcher(&log)
    {
        listening = attach(launcher, login, world, zone);
        useTestLogin(config.user, "secret");
    }

    TestServerConfig config;
    Log log;
    LoginServer login;
    WorldServer world;
    ZoneServer zone;
    Launcher launcher;
    bool listening = false;
};

// Protocol milliseconds from "Login" to the zone, or MAX_PROTOCOL_MS.
int loginToZone(double loss, quint32 seed, bool &reached)
{
    TestServerConfig config = TestServerConfig::defaults(1);
    config.loss = loss;
    config.seed = seed;
    LossRig rig(config);
    reached = false;
    if (!rig.listening)
        return MAX_PROTOCOL_MS;
    const int64_t start = rig.now;
    while (rig.now - start < MAX_PROTOCOL_MS) {
        if (rig.launcher.stage() == eLaunchLoadingZone) {
            reached = true;
            return int(rig.now - start);
        }
        SteppedLaunch::actAsUser(rig.launcher);
        rig.step();
    }
    return MAX_PROTOCOL_MS;
}

void BM_LoginToZoneUnderLoss(benchmark::State &state)
{
    const double loss = double(state.range(0)) / 100.0;
    std::vector<int> times;
    int reached = 0;
    for (auto _ : state) {
        times.clear();
        reached = 0;
        for (int run = 0; run < RUNS; run++) {
            bool ok = false;
            times.push_back(loginToZone(loss, quint32(run + 1), ok));
            reached += ok ? 1 : 0;
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["median protocol ms"] = (times[RUNS / 2 - 1] + times[RUNS / 2]) / 2.0;
    state.counters["slowest protocol ms"] = times.back();
    state.counters["reached"] = reached;
}
BENCHMARK(BM_LoginToZoneUnderLoss)
    ->ArgName("loss%")
    ->Arg(0)
    ->Arg(10)
    ->Arg(20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
