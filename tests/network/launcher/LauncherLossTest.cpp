#include "network/launcher/Launcher.h"

#include "tests/network/launcher/LauncherRig.h"

#include "core/message/ClientUpdateMessage.h"
#include "core/message/Message.h"

#include <QMap>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// With every datagram at risk, both the login exchanges and the zone stream depend on resending.
const double LOSS = 0.2;
const int NPC_STEPS = 30;
// An upper bound for each wait, so that a stalled connection ends in a failed check, not an
// endless loop.
const int MAX_STEPS = 20000;
// Positions travel as fixed-point eighths.
const float POSITION_TOLERANCE = 0.2f;

struct Position
{
    float x;
    float y;
    float z;
};

// One eighth is 0.125, so a coordinate that is off by a single fixed-point step still passes at
// 0.2, while one off by two steps, 0.25, fails.
bool near(const Position &a, const Position &b)
{
    return std::fabs(a.x - b.x) < POSITION_TOLERANCE && std::fabs(a.y - b.y) < POSITION_TOLERANCE &&
           std::fabs(a.z - b.z) < POSITION_TOLERANCE;
}

TEST(LauncherLoss, ReachesTheZoneAndDeliversEveryMessageOnceInOrder)
{
    TestServerConfig config = TestServerConfig::defaults(1);
    config.loss = LOSS;
    config.seed = 7;
    LauncherRig rig(config);

    QMap<unsigned, QVector<Position>> received;
    int spawnLists = 0;
    QObject::connect(&rig.launcher, &Launcher::messageReceived, [&](Message &message) {
        if (message.id() == MessageID::ZoneSpawns)
            spawnLists++;
        // The cast gives null for messages of another type, which are skipped here.
        if (const ClientUpdateMessage *update = messageCast<ClientUpdateMessage>(&message)) {
            const vec3 &p = update->state.position;
            received[update->spawnID].append({p.x, p.y, p.z});
        }
    });

    int steps = 0;
    // The user's part is played before each step, and the assertion below tells arrival from
    // running out of steps.
    for (; steps < MAX_STEPS && rig.launcher.stage() != eLaunchLoadingZone; steps++) {
        SteppedLaunch::actAsUser(rig.launcher);
        rig.step();
    }
    ASSERT_EQ(rig.launcher.stage(), eLaunchLoadingZone);

    ASSERT_EQ(rig.launcher.sendEmpty(MessageID::ReqNewZone), eNetworkOK);
    ASSERT_EQ(rig.launcher.sendEmpty(MessageID::ReqClientSpawn), eNetworkOK);
    ASSERT_TRUE(rig.runUntil([&] { return spawnLists > 0; }, MAX_STEPS));

    QMap<unsigned, QVector<Position>> expected;
    for (int i = 0; i < NPC_STEPS; i++) {
        rig.zone.stepNpcs();
        // Positions are copied before the next stepNpcs() moves the NPCs on.
        for (const TestSpawn &npc : rig.zone.npcs())
            expected[npc.spawnID].append({npc.x, npc.y, npc.z});
        rig.step();
    }
    // Each NPC gives one update per step, so three NPCs would make 30 * 3 = 90.
    const int total = NPC_STEPS * rig.zone.npcs().size();
    auto count = [&] {
        int n = 0;
        for (const QVector<Position> &positions : received)
            n += positions.size();
        return n;
    };
    // The test is >= so that a surplus ends the wait too; the exact count is checked after the
    // extra time.
    EXPECT_TRUE(rig.runUntil([&] { return count() >= total; }, MAX_STEPS));
    // Copies still in flight have time to arrive and be refused.
    rig.advance(2000);

    EXPECT_EQ(spawnLists, 1);
    EXPECT_EQ(count(), total);
    // QMap returns its keys sorted, so the order in which spawns first appeared does not matter.
    ASSERT_EQ(received.keys(), expected.keys());
    for (unsigned spawnID : expected.keys()) {
        SCOPED_TRACE(spawnID);
        const QVector<Position> &got = received[spawnID];
        const QVector<Position> &want = expected[spawnID];
        ASSERT_EQ(got.size(), want.size());
        for (int i = 0; i < want.size(); i++)
            EXPECT_TRUE(near(got[i], want[i])) << "update " << i;
    }
    // The loss was real: both directions dropped datagrams.
    EXPECT_GT(
        rig.login.droppedReceived() + rig.world.droppedReceived() + rig.zone.droppedReceived(), 0);
    EXPECT_GT(rig.login.droppedSent() + rig.world.droppedSent() + rig.zone.droppedSent(), 0);
}

} // namespace
