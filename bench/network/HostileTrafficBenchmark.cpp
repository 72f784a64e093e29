#include "tests/support/ResidentMemory.h"
#include "tests/tools/testserver/TestClient.h"
#include "tools/testserver/TestPeerSession.h"
#include "tools/testserver/TestServerConfig.h"
#include "tools/testserver/ZoneServer.h"

#include <benchmark/benchmark.h>

#include <memory>

// The zone test server under hostile traffic: a session request from each of 3,000 ports,
// each followed by packets that all lie ahead of a gap, so that the server would hold them
// all. The goal: the server's process stays under 100 MB.
namespace {

const int PORTS = 3000;
const int PACKETS_PER_PORT = 80;
const int PAYLOAD_SIZE = 4000;
const int BURST = 16;

void BM_ZoneServerUnderHostileTraffic(benchmark::State &state)
{
    TestServerConfig config = TestServerConfig::defaults(1);
    config.npcStepInterval = 0;
    ZoneServer server(config);
    server.setTickInterval(0);
    qint64 time = 0;
    server.setTimeSource([&time] { return time; });
    if (!server.listen(0)) {
        state.SkipWithError("the server could not listen");
        return;
    }
    const long before = residentKiB();
    long peak = before;
    int connected = 0;
    const QByteArray payload(PAYLOAD_SIZE, 'x');
    for (auto _ : state) {
        for (int port = 0; port < PORTS; port++) {
            TestClient client(server.port());
            if (!client.connect(1))
                continue;
            connected++;
            // The first packet never leaves: everything after it waits for it.
            client.preparePayload(payload);
            for (int i = 0; i < PACKETS_PER_PORT; i++) {
                client.sendPayload(payload);
                if (i % BURST == BURST - 1)
                    client.pump(1);
            }
            client.pump(1);
            if (port % 100 == 0)
                peak = qMax(peak, residentKiB());
        }
    }
    peak = qMax(peak, residentKiB());
    state.counters["RSS before (MiB)"] = before / 1024.0;
    state.counters["RSS peak (MiB)"] = peak / 1024.0;
    state.counters["sessions open"] = server.sessionCount();
    state.counters["ports answered"] = connected;
    state.counters["datagrams received"] = server.datagramsReceived();
}
BENCHMARK(BM_ZoneServerUnderHostileTraffic)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
