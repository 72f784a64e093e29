#include "network/launcher/Launcher.h"

#include "tests/network/launcher/LauncherRig.h"

#include "network/connections/Connection.h"
#include "network/connections/WorldClient.h"
#include "network/connections/ZoneClient.h"

#include <gtest/gtest.h>

#include <string>

// How the launcher comes back from servers that leave out an answer, stop answering,
// restart or end a session abruptly, on the stepped protocol clock.
namespace {

// Counts the notices the launcher gives from now on.
struct NoticeCount
{
    explicit NoticeCount(Launcher &launcher)
    {
        QObject::connect(&launcher, &Launcher::noticeChanged, [this, &launcher] {
            if (!launcher.notice().isEmpty())
                notices.append(launcher.notice());
        });
    }

    QStringList notices;
};

struct Withheld
{
    const char *message;
    const char *notice;
};

void PrintTo(const Withheld &c, std::ostream *out)
{
    *out << c.message;
}

class LauncherRetry : public ::testing::TestWithParam<Withheld>
{};

// The server leaves one answer out and never sends it again: the wait fails with its
// notice, and one more press on the page the user lands on gets into the zone.
TEST_P(LauncherRetry, OnePressAfterTheNoticeGetsIn)
{
    const Withheld &c = GetParam();
    TestServerConfig config = TestServerConfig::defaults(1);
    config.withheldTimes.insert(c.message, 1);
    LauncherRig rig(config);
    NoticeCount count(rig.launcher);
    ASSERT_TRUE(rig.runUntil(
        [&] {
            SteppedLaunch::actAsUser(rig.launcher);
            return !count.notices.isEmpty();
        },
        5000));
    EXPECT_EQ(count.notices, QStringList{c.notice});
    EXPECT_EQ(rig.serverLogged("message withheld"), 1);
    const int sessions = rig.serverLogged("session request");

    // Every page from here on is answered once, as a user clicks through.
    QVector<LaunchStage> pressedOn;
    ASSERT_TRUE(rig.runUntil(
        [&] {
            const LaunchStage stage = rig.launcher.stage();
            if (stage == eLaunchLoadingZone)
                return true;
            if (Launcher::interactiveStageFor(stage) == stage &&
                (pressedOn.isEmpty() || pressedOn.last() != stage)) {
                pressedOn.append(stage);
                SteppedLaunch::actAsUser(rig.launcher);
            }
            return false;
        },
        5000))
        << Launcher::stageName(rig.launcher.stage()).toStdString();
    EXPECT_EQ(count.notices.size(), 1) << count.notices.join(" | ").toStdString();
    // The stalled session was not used again.
    EXPECT_GT(rig.serverLogged("session request"), sessions);
}

const Withheld WITHHELD[] = {
    {"LoginAccepted", "The login server did not answer the login."},
    {"ServerListResponse", "The login server did not send the server list."},
    {"PlayGameResponse", "The login server did not answer the play request."},
    {"EnterWorld", "The world server did not accept the login."},
    {"SendCharInfo", "The world server did not send the character list."},
    {"ZoneServerInfo", "The world server did not send the zone server."},
    {"ZoneEntry", "The zone server did not answer the zone entry."},
};

INSTANTIATE_TEST_SUITE_P(Once, LauncherRetry, ::testing::ValuesIn(WITHHELD),
                         [](const ::testing::TestParamInfo<Withheld> &info) {
                             return std::string(info.param.message);
                         });

TEST(LauncherRetry, OnlyAWorldLoginThatFailedReusesItsPermission)
{
    LauncherRig rig;
    ASSERT_TRUE(rig.walkToCharacterSelection());
    // Back from a world that answered: the next play asks the login server again.
    rig.launcher.toServerSelection();
    rig.launcher.servers()->setCurrentServerIndex(0);
    rig.launcher.play();
    ASSERT_TRUE(rig.runToStage(eLaunchSelectCharacter));
    EXPECT_EQ(rig.serverLogged("play request"), 2);
    EXPECT_EQ(rig.serverLogged("world login"), 2);
}

TEST(LauncherLogout, AReplyAndADisconnectThatArriveTogetherEndTheLogoutQuietly)
{
    // A server that sends its disconnect right after the reply, and one that sends the
    // disconnect alone.
    for (bool withReply : {true, false}) {
        SCOPED_TRACE(withReply ? "reply and disconnect" : "disconnect alone");
        TestServerConfig config = TestServerConfig::defaults(1);
        config.logoutAtOnce = true;
        if (!withReply)
            config.withheld.append("LogoutReply");
        LauncherRig rig(config);
        ASSERT_TRUE(rig.walkToLoadingZone());
        rig.launcher.setStage(eLaunchEnteredZone);
        rig.launcher.setStage(eLaunchLeavingZone);
        ASSERT_EQ(rig.launcher.sendEmpty(MessageID::Logout), eNetworkOK);
        rig.stages.clear();
        EXPECT_TRUE(rig.runToStage(eLaunchSelectCharacter, 400));
        EXPECT_EQ(rig.stages.first(), eLaunchLeftZone);
        rig.advance(2 * Launcher::LOGOUT_TIMEOUT);
        EXPECT_EQ(rig.launcher.stage(), eLaunchSelectCharacter);
        EXPECT_TRUE(rig.launcher.notice().isEmpty()) << rig.launcher.notice().toStdString();
    }
}

// Twenty logouts from a server that ends the session together with its reply.
TEST(LauncherLogout, NoneOfTwentyQuickLogoutsShowsAFailure)
{
    TestServerConfig config = TestServerConfig::defaults(1);
    config.logoutAtOnce = true;
    LauncherRig rig(config);
    int falseNotices = 0;
    ASSERT_TRUE(rig.walkToCharacterSelection());
    for (int logout = 0; logout < 20; logout++) {
        SCOPED_TRACE(logout);
        rig.launcher.characters()->setCurrentIndex(0);
        rig.launcher.enterWorld();
        ASSERT_TRUE(rig.runToStage(eLaunchLoadingZone));
        rig.launcher.setStage(eLaunchEnteredZone);
        rig.launcher.setStage(eLaunchLeavingZone);
        rig.launcher.sendEmpty(MessageID::Logout);
        rig.runUntil([&] {
            return rig.launcher.stage() == eLaunchSelectCharacter &&
                   !rig.launcher.zoneClient()->session();
        });
        // Long enough for the logout's own timer to have run out.
        rig.advance(Launcher::LOGOUT_TIMEOUT + 1000);
        falseNotices += rig.launcher.notice().isEmpty() ? 0 : 1;
        ASSERT_EQ(rig.launcher.stage(), eLaunchSelectCharacter);
    }
    RecordProperty("false notices", falseNotices);
    std::printf("logouts with a false notice: %d of 20\n", falseNotices);
    EXPECT_EQ(falseNotices, 0);
}

struct Silence
{
    const char *name;
    LaunchStage stage;
    char server;
    const char *notice;
    LaunchStage settled;
};

void PrintTo(const Silence &c, std::ostream *out)
{
    *out << c.name;
}

class LauncherLiveness : public ::testing::TestWithParam<Silence>
{};

// A server that stops answering at all is noticed after the stated silence, also while
// the player camps; a quiet server that answers is not.
TEST_P(LauncherLiveness, AServerThatStopsAnsweringIsNoticed)
{
    const Silence &c = GetParam();
    TestServerConfig config = TestServerConfig::defaults(1);
    config.npcStepInterval = 0;
    LauncherRig rig(config);
    if (c.stage >= eLaunchLoadingZone) {
        ASSERT_TRUE(rig.walkToLoadingZone());
        rig.launcher.setStage(eLaunchEnteredZone);
        rig.launcher.setStage(c.stage);
    } else {
        ASSERT_TRUE(rig.walkToCharacterSelection());
    }
    // Quiet but alive: the keep-alives are answered.
    EXPECT_TRUE(rig.staysAt(c.stage, 2 * Connection::SILENCE_TIMEOUT_MS / LauncherRig::STEP_MS));
    EXPECT_GT(rig.serverLogged("<- AckPacket"), 0);
    EXPECT_TRUE(rig.launcher.notice().isEmpty());

    TestServer &server = c.server == 'Z' ? static_cast<TestServer &>(rig.zone)
                                         : static_cast<TestServer &>(rig.world);
    server.setLoss(1.0);
    const int64_t killed = rig.now;
    ASSERT_TRUE(rig.runUntil([&] { return !rig.launcher.notice().isEmpty(); }, 3000));
    const int64_t noticed = rig.now - killed;
    EXPECT_EQ(rig.launcher.notice(), c.notice);
    // Counted from the last datagram heard, which came at most a keep-alive's wait earlier.
    EXPECT_GE(noticed, Connection::SILENCE_TIMEOUT_MS - Connection::KEEPALIVE_AFTER_MS - 100);
    EXPECT_LE(noticed, Connection::SILENCE_TIMEOUT_MS + 100);
    RecordProperty("ms to the notice", int(noticed));
    std::printf("%s: %lld ms from the silent server to the notice\n", c.name,
                static_cast<long long>(noticed));
    server.setLoss(0.0);
    EXPECT_TRUE(rig.runToStage(c.settled, 1000))
        << Launcher::stageName(rig.launcher.stage()).toStdString();
}

const Silence SILENCES[] = {
    {"in_the_zone", eLaunchEnteredZone, 'Z', "The zone server stopped answering.",
     eLaunchSelectCharacter},
    {"camping", eLaunchCamping, 'Z', "The zone server stopped answering.", eLaunchSelectCharacter},
    {"character_page", eLaunchSelectCharacter, 'W', "The world server stopped answering.",
     eLaunchSelectServer},
};

INSTANTIATE_TEST_SUITE_P(Silent, LauncherLiveness, ::testing::ValuesIn(SILENCES),
                         [](const ::testing::TestParamInfo<Silence> &info) {
                             return std::string(info.param.name);
                         });

TEST(LauncherRestart, OnePressReachesTheZoneAfterTheWorldServerRestarted)
{
    LauncherRig rig;
    ASSERT_TRUE(rig.walkToCharacterSelection());
    rig.advance(1000);
    // The new server knows none of the sessions of the old one.
    rig.world.restart();
    rig.launcher.characters()->setCurrentIndex(0);
    rig.launcher.enterWorld();
    EXPECT_TRUE(rig.runToStage(eLaunchLoadingZone, 1000))
        << Launcher::stageName(rig.launcher.stage()).toStdString();
    EXPECT_TRUE(rig.launcher.notice().isEmpty()) << rig.launcher.notice().toStdString();
    EXPECT_EQ(rig.serverLogged("world login"), 2);
}

TEST(LauncherRestart, AWorldThatAnswersIsNotLoggedIntoAgain)
{
    LauncherRig rig;
    ASSERT_TRUE(rig.walkToCharacterSelection());
    rig.advance(5000);
    rig.launcher.characters()->setCurrentIndex(0);
    rig.launcher.enterWorld();
    EXPECT_TRUE(rig.runToStage(eLaunchLoadingZone, 1000));
    EXPECT_EQ(rig.serverLogged("world login"), 1);
}

} // namespace
