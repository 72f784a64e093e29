#include "ClientRig.h"

#include "game/client/GameClient.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Twenty seeded runs each, from "Login" to the zone, with the servers' link damaged in both
// directions. The user answers every page at once; a run that the launcher walks back to a
// page is left there when the test only asks that nothing hangs.
namespace {

const int RUNS = 20;
// Longer than every stage timeout of the way in, added up.
const int MAX_PROTOCOL_MS = 90000;

enum Goal
{
    // Every run must end in the zone; the user starts again from wherever it lands.
    ReachTheZone,
    // Every run must end in the zone or on a page that says why it went back.
    NeverHang,
    // The user presses again after every notice; the runs that reach the zone within
    // PATIENCE_MS are counted.
    Patient
};

const int PATIENCE_MS = 60000;
const int PATIENT_REACHED = 6;

struct Damage
{
    const char *name;
    double loss;
    bool resend;
    double duplication;
    double reorder;
    Goal goal;
};

void PrintTo(const Damage &d, std::ostream *out)
{
    *out << d.name;
}

bool waitsForTheUser(LaunchStage stage)
{
    return stage == eLaunchEnterLogin || stage == eLaunchSelectServer ||
           stage == eLaunchSelectCharacter;
}

class ClientLoss : public ::testing::TestWithParam<Damage>
{};

TEST_P(ClientLoss, EveryRunEndsWhereItShould)
{
    const Damage &d = GetParam();
    int reached = 0;
    int dropped = 0;
    int duplicated = 0;
    int reordered = 0;
    for (int run = 0; run < RUNS; run++) {
        SCOPED_TRACE("seed " + std::to_string(run + 1));
        TestServerConfig config = TestServerConfig::defaults(1);
        config.loss = d.loss;
        config.resend = d.resend;
        config.duplication = d.duplication;
        config.reorder = d.reorder;
        config.seed = quint32(run + 1);
        ClientRig rig(config);
        ASSERT_TRUE(rig.writeZone());
        const int64_t start = rig.now;
        bool landed = false;
        const int limit = d.goal == Patient ? PATIENCE_MS : MAX_PROTOCOL_MS;

        while (rig.now - start < limit && rig.launcher.stage() != eLaunchEnteredZone) {
            const LaunchStage stage = rig.launcher.stage();
            if (d.goal == NeverHang && waitsForTheUser(stage) && !rig.launcher.notice().isEmpty()) {
                landed = true;
                break;
            }
            SteppedLaunch::actAsUser(rig.launcher);
            rig.step();
        }
        if (rig.launcher.stage() == eLaunchEnteredZone) {
            reached++;
        } else if (d.goal == NeverHang) {
            EXPECT_TRUE(landed) << "stuck in "
                                << Launcher::stageName(rig.launcher.stage()).toStdString();
        }
        if (d.goal == ReachTheZone) {
            EXPECT_EQ(rig.launcher.stage(), eLaunchEnteredZone)
                << Launcher::stageName(rig.launcher.stage()).toStdString();
        }
        const TestServer *servers[] = {&rig.login, &rig.world, &rig.zone};
        for (const TestServer *server : servers) {
            dropped += server->droppedReceived() + server->droppedSent();
            duplicated += server->duplicated();
            reordered += server->reordered();
        }
    }
    // The damage was real.
    EXPECT_EQ(dropped > 0, d.loss > 0.0);
    EXPECT_EQ(duplicated > 0, d.duplication > 0.0);
    EXPECT_EQ(reordered > 0, d.reorder > 0.0);
    RecordProperty("reached", reached);
    std::printf("%s: %d of %d runs reached the zone\n", d.name, reached, RUNS);
    if (d.goal == Patient) {
        // Lost answers are lost for good, but every failure is noticed and starts afresh.
        EXPECT_GE(reached, PATIENT_REACHED);
    }
    if (d.goal == NeverHang) {
        // Lost answers are lost for good then; the runs that lose none get in.
        EXPECT_GT(reached, 0);
    }
}

const Damage DAMAGE[] = {
    {"loss_20_resending", 0.2, true, 0.0, 0.0, ReachTheZone},
    {"loss_20_no_resend", 0.2, false, 0.0, 0.0, NeverHang},
    {"loss_20_no_resend_patient_user", 0.2, false, 0.0, 0.0, Patient},
    {"duplicates_5_reordered_20", 0.0, true, 0.05, 0.2, ReachTheZone},
};

INSTANTIATE_TEST_SUITE_P(Seeded, ClientLoss, ::testing::ValuesIn(DAMAGE),
                         [](const ::testing::TestParamInfo<Damage> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
