#include "network/launcher/Launcher.h"

#include "tests/network/QtPrinters.h"
#include "tests/network/launcher/LauncherRig.h"

#include "core/catalogue/ZonePoint.h"
#include "core/message/Message.h"
#include "core/message/ZoneChangeMessage.h"
#include "network/connections/LoginClient.h"
#include "network/connections/WorldClient.h"
#include "network/connections/ZoneClient.h"
#include "tests/network/DebugCapture.h"
#include "tools/testserver/TestMessageWriter.h"
#include "tools/testserver/TestOpcode.h"
#include "tools/testserver/ZoneServer.h"

#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

TEST(LauncherWalk, FromLoginEntryToLoadingZone)
{
    LauncherRig rig;
    ASSERT_TRUE(rig.walkToLoadingZone()) << Launcher::stageName(rig.launcher.stage()).toStdString();
    // The list holds the stages entered, so eLaunchEnterLogin, where the launcher starts, is not
    // in it.
    EXPECT_EQ(rig.stages, (QVector<LaunchStage>{eLaunchSendingLogin, eLaunchSelectServer,
                                                eLaunchRequestingPlay, eLaunchEnteringWorld,
                                                eLaunchEnteredWorld, eLaunchSelectCharacter,
                                                eLaunchEnteringZone, eLaunchLoadingZone}));
    EXPECT_EQ(rig.launcher.servers()->size(), 2);
    EXPECT_EQ(rig.launcher.characters()->size(), 3);
    EXPECT_EQ(rig.launcher.currentCharName(), "Testwarrior");
    // Only the presence of these lines is checked; their order is covered by the stage list above.
    const QString lines[] = {
        "Connected to the login server.",
        "Successfully logged in.",
        "Requesting play permission for world server 'Test World' (ID=1).",
        "Play permission granted for server 'Test World' (ID=1).",
        "Disconnected from the login server.",
        "Connected to the world server.",
        QString("Entered world, zone server: 127.0.0.1:%1.").arg(rig.zone.port()),
        "Connected to the zone server.",
    };
    for (const QString &line : lines)
        EXPECT_TRUE(rig.logged(line)) << line.toStdString();
    // The first world login of a session is not a zone change.
    EXPECT_EQ(rig.serverLogged("world login 1 accepted"), 1);
    EXPECT_EQ(rig.serverLogged("changing zones"), 0);
    EXPECT_EQ(rig.serverLogged("'Testwarrior' enters zone"), 1);
    // The password must not turn up in any line of the log, whatever the stage that wrote it.
    for (const QString &line : rig.log.lines())
        EXPECT_FALSE(line.contains(LauncherRig::PASSWORD)) << line.toStdString();
}

TEST(LauncherWalk, GameClientMessagesGoOutOnlyFromTheZoneStages)
{
    LauncherRig rig;
    ASSERT_TRUE(rig.walkToCharacterSelection());
    rig.launcher.characters()->setCurrentIndex(0);
    rig.launcher.enterWorld();
    // No step has run since enterWorld(), so the launcher is still on its way into the zone and
    // the send below has to be refused.
    ASSERT_EQ(rig.launcher.stage(), eLaunchEnteringZone);
    EXPECT_EQ(rig.launcher.sendEmpty(MessageID::ReqNewZone), eNetworkUnavailable);
    ASSERT_TRUE(rig.runToStage(eLaunchLoadingZone));
    EXPECT_EQ(rig.launcher.sendEmpty(MessageID::ReqNewZone), eNetworkOK);
    EXPECT_TRUE(rig.runUntil([&] { return rig.serverLogged("<- ReqNewZone") == 1; }));
}

// How far into the walk a going-back case starts.
void reach(LauncherRig &rig, LaunchStage stage)
{
    Launcher &launcher = rig.launcher;
    // Each case must leave the launcher exactly in the given stage, since the caller asserts it
    // before going back. Cases that return without a further step do so to keep a passing stage
    // from moving on.
    switch (stage) {
    case eLaunchEnterLogin:
        return;
    case eLaunchSendingLogin:
        launcher.connectToLoginServer();
        return;
    case eLaunchSelectServer:
        ASSERT_TRUE(rig.walkToServerSelection());
        return;
    case eLaunchRequestingPlay:
        // The request goes unanswered.
        ASSERT_TRUE(rig.walkToServerSelection());
        // Loss is switched on only after the login has succeeded; any earlier and server selection
        // would never be reached.
        rig.login.setLoss(1.0);
        launcher.servers()->setCurrentServerIndex(0);
        launcher.play();
        return;
    case eLaunchEnteringWorld:
        ASSERT_TRUE(rig.walkToServerSelection());
        launcher.servers()->setCurrentServerIndex(0);
        launcher.play();
        // The world connection starts some time after the stage is entered. Waiting for
        // eConnecting gives the table's 'W' rows a connection that is really open when the call
        // closes it.
        ASSERT_TRUE(rig.runUntil([&] { return launcher.worldClient()->state() == eConnecting; }));
        return;
    case eLaunchEnteredWorld:
    case eLaunchSelectCharacter:
        ASSERT_TRUE(rig.walkToCharacterSelection());
        // The character list has already arrived by now, so a launcher put back into
        // eLaunchEnteredWorld stays there, as its table row expects.
        launcher.setStage(stage);
        return;
    case eLaunchEnteringZone:
        ASSERT_TRUE(rig.walkToCharacterSelection());
        launcher.characters()->setCurrentIndex(0);
        launcher.enterWorld();
        return;
    default:
        // The later stages are forced on top of a live zone connection, which is what the 'Z' rows
        // need to see closed.
        ASSERT_TRUE(rig.walkToLoadingZone());
        launcher.setStage(stage);
        return;
    }
}

// The values index slotNames in PrintTo(), so both must keep the same order.
enum Slot
{
    eToLoginEntry,
    eToServerSelection,
    eToCharacterSelection
};

// One row of the table: a starting stage, the call made there and what must follow from it.
struct GoingBack
{
    LaunchStage from;
    Slot slot;
    // The stage right after the call, and the one the launcher then settles in.
    LaunchStage next;
    LaunchStage settled;
    // 'L', 'W' or 'Z': the connection the call closes.
    char closes;
};

// GoogleTest finds this overload through the argument's namespace and uses it to describe a
// failing row, for example "eLaunchEnterLogin.toLoginEntry".
void PrintTo(const GoingBack &c, std::ostream *out)
{
    const char *slotNames[] = {"toLoginEntry", "toServerSelection", "toCharacterSelection"};
    *out << Launcher::stageName(c.from).toStdString() << "." << slotNames[c.slot];
}

class LauncherGoingBack : public ::testing::TestWithParam<GoingBack>
{};

// Each row gets a new rig, so no connection or timer carries over from the row before. The stage
// is checked twice: straight after the call, with no step between, and again once the launcher has
// settled.
TEST_P(LauncherGoingBack, FollowsTheTable)
{
    const GoingBack &c = GetParam();
    LauncherRig rig;
    reach(rig, c.from);
    // A failed ASSERT inside reach() only returns from reach(), so the test has to stop itself
    // here.
    if (HasFatalFailure())
        return;
    ASSERT_EQ(rig.launcher.stage(), c.from);
    switch (c.slot) {
    case eToLoginEntry:
        rig.launcher.toLoginEntry();
        break;
    case eToServerSelection:
        rig.launcher.toServerSelection();
        break;
    case eToCharacterSelection:
        rig.launcher.toCharacterSelection();
        break;
    }
    // Comparing the names makes a failure print stages in words.
    EXPECT_EQ(Launcher::stageName(rig.launcher.stage()), Launcher::stageName(c.next));
    // The casts give the three client types a common pointer type, which the conditional operator
    // needs.
    Connection *closed = c.closes == 'L'   ? static_cast<Connection *>(rig.launcher.loginClient())
                         : c.closes == 'W' ? static_cast<Connection *>(rig.launcher.worldClient())
                         : c.closes == 'Z' ? static_cast<Connection *>(rig.launcher.zoneClient())
                                           : nullptr;
    // A row with 0 in this column makes no statement about the connections, so nothing is checked
    // for it.
    if (closed) {
        EXPECT_EQ(closed->state(), eDisconnected);
    }
    EXPECT_TRUE(rig.runToStage(c.settled))
        << Launcher::stageName(rig.launcher.stage()).toStdString();
    // Reaching the stage is not enough: a late answer or a timer left running could still move the
    // launcher on.
    EXPECT_TRUE(rig.staysAt(c.settled)) << Launcher::stageName(rig.launcher.stage()).toStdString();
}

// Where next equals from, the call did not change the stage, and what was under way goes on:
// toServerSelection() during eLaunchSendingLogin leaves the login running, which then ends in
// eLaunchSelectServer. From eLaunchLoadingZone, toCharacterSelection() closes the zone connection
// and passes through eLaunchEnteringWorld again before it settles in eLaunchSelectCharacter.
// eLaunchRequestingPlay can settle in itself because reach() has silenced the login server.
const GoingBack GOING_BACK[] = {
    {eLaunchEnterLogin, eToLoginEntry, eLaunchEnterLogin, eLaunchEnterLogin, 0},
    {eLaunchEnterLogin, eToServerSelection, eLaunchEnterLogin, eLaunchEnterLogin, 0},
    {eLaunchEnterLogin, eToCharacterSelection, eLaunchEnterLogin, eLaunchEnterLogin, 0},

    {eLaunchSendingLogin, eToLoginEntry, eLaunchEnterLogin, eLaunchEnterLogin, 'L'},
    {eLaunchSendingLogin, eToServerSelection, eLaunchSendingLogin, eLaunchSelectServer, 0},
    {eLaunchSendingLogin, eToCharacterSelection, eLaunchSendingLogin, eLaunchSelectServer, 0},
    {eLaunchSelectServer, eToLoginEntry, eLaunchEnterLogin, eLaunchEnterLogin, 'L'},
    {eLaunchSelectServer, eToServerSelection, eLaunchSelectServer, eLaunchSelectServer, 0},
    {eLaunchSelectServer, eToCharacterSelection, eLaunchSelectServer, eLaunchSelectServer, 0},

    {eLaunchRequestingPlay, eToLoginEntry, eLaunchEnterLogin, eLaunchEnterLogin, 'L'},
    {eLaunchRequestingPlay, eToServerSelection, eLaunchSelectServer, eLaunchSelectServer, 0},
    {eLaunchRequestingPlay, eToCharacterSelection, eLaunchRequestingPlay, eLaunchRequestingPlay, 0},

    {eLaunchEnteringWorld, eToLoginEntry, eLaunchEnterLogin, eLaunchEnterLogin, 'W'},
    {eLaunchEnteringWorld, eToServerSelection, eLaunchSelectServer, eLaunchSelectServer, 'W'},
    {eLaunchEnteringWorld, eToCharacterSelection, eLaunchEnteringWorld, eLaunchSelectCharacter, 0},
    {eLaunchEnteredWorld, eToLoginEntry, eLaunchEnterLogin, eLaunchEnterLogin, 'W'},
    {eLaunchEnteredWorld, eToServerSelection, eLaunchSelectServer, eLaunchSelectServer, 'W'},
    {eLaunchEnteredWorld, eToCharacterSelection, eLaunchEnteredWorld, eLaunchEnteredWorld, 0},
    {eLaunchSelectCharacter, eToLoginEntry, eLaunchEnterLogin, eLaunchEnterLogin, 'W'},
    {eLaunchSelectCharacter, eToServerSelection, eLaunchSelectServer, eLaunchSelectServer, 'W'},
    {eLaunchSelectCharacter, eToCharacterSelection, eLaunchSelectCharacter, eLaunchSelectCharacter,
     0},

    {eLaunchEnteringZone, eToLoginEntry, eLaunchEnterLogin, eLaunchEnterLogin, 'Z'},
    {eLaunchEnteringZone, eToServerSelection, eLaunchSelectServer, eLaunchSelectServer, 'Z'},
    {eLaunchEnteringZone, eToCharacterSelection, eLaunchEnteringWorld, eLaunchSelectCharacter, 'Z'},
    {eLaunchLoadingZone, eToLoginEntry, eLaunchEnterLogin, eLaunchEnterLogin, 'Z'},
    {eLaunchLoadingZone, eToServerSelection, eLaunchSelectServer, eLaunchSelectServer, 'Z'},
    {eLaunchLoadingZone, eToCharacterSelection, eLaunchEnteringWorld, eLaunchSelectCharacter, 'Z'},
    {eLaunchLeftZone, eToLoginEntry, eLaunchEnterLogin, eLaunchEnterLogin, 'Z'},
    {eLaunchLeftZone, eToServerSelection, eLaunchSelectServer, eLaunchSelectServer, 'Z'},
    {eLaunchLeftZone, eToCharacterSelection, eLaunchEnteringWorld, eLaunchSelectCharacter, 'Z'},
    {eLaunchChangingZone, eToLoginEntry, eLaunchEnterLogin, eLaunchEnterLogin, 'Z'},
    {eLaunchChangingZone, eToServerSelection, eLaunchSelectServer, eLaunchSelectServer, 'Z'},
    {eLaunchChangingZone, eToCharacterSelection, eLaunchEnteringWorld, eLaunchSelectCharacter, 'Z'},

    // In the zone the player camps first, whichever way back was asked for.
    {eLaunchEnteredZone, eToLoginEntry, eLaunchCamping, eLaunchCamping, 0},
    {eLaunchEnteredZone, eToServerSelection, eLaunchCamping, eLaunchCamping, 0},
    {eLaunchEnteredZone, eToCharacterSelection, eLaunchCamping, eLaunchCamping, 0},

    {eLaunchCamping, eToLoginEntry, eLaunchCamping, eLaunchCamping, 0},
    {eLaunchCamping, eToServerSelection, eLaunchCamping, eLaunchCamping, 0},
    {eLaunchCamping, eToCharacterSelection, eLaunchCamping, eLaunchCamping, 0},
    {eLaunchLeavingZone, eToLoginEntry, eLaunchLeavingZone, eLaunchLeavingZone, 0},
    {eLaunchLeavingZone, eToServerSelection, eLaunchLeavingZone, eLaunchLeavingZone, 0},
    {eLaunchLeavingZone, eToCharacterSelection, eLaunchLeavingZone, eLaunchLeavingZone, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, LauncherGoingBack, ::testing::ValuesIn(GOING_BACK));

// One timer of the launcher: how to get it running, how long it lasts and what it leaves behind
// when it elapses.
struct Timeout
{
    // Also part of the test's name, and "handshake" is compared in the test to select the silent
    // port.
    const char *name;
    // Brings the launcher to where only the timer can move it on; gives the
    // protocol time at which the timer started.
    std::function<int64_t(LauncherRig &)> setup;
    // Protocol milliseconds, counted from the time that setup returns.
    int interval;
    // The log line that must be absent shortly before the interval ends and present shortly after.
    const char *line;
    LaunchStage settled;
    // What the page the user lands on says.
    const char *notice;
    // A message the servers never send.
    const char *withheld = nullptr;
};

class LauncherTimeout : public ::testing::TestWithParam<Timeout>
{};

void PrintTo(const Timeout &c, std::ostream *out)
{
    *out << c.name;
}

TEST_P(LauncherTimeout, WalksBackWhenItRunsOut)
{
    const Timeout &c = GetParam();
    DebugCapture capture;
    // Log lines for the player, the timers' own lines in the debug output.
    TestServerConfig config = TestServerConfig::defaults(2);
    if (c.withheld)
        config.withheld.append(c.withheld);
    LauncherRig rig(config);
    const auto saw = [&](const char *line) {
        return rig.logged(line) || DebugCapture::messages().contains(line);
    };
    QUdpSocket silent;
    ASSERT_TRUE(silent.bind(QHostAddress(QHostAddress::LocalHost), 0));
    if (std::string(c.name) == "handshake")
        rig.launcher.setLoginPort(silent.localPort());
    const int64_t started = c.setup(rig);
    if (HasFailure())
        return;
    const LaunchStage before = rig.launcher.stage();
    rig.advance(int(started + c.interval - LauncherRig::MAX_SLICE_MS - rig.now));
    EXPECT_EQ(rig.launcher.stage(), before);
    EXPECT_FALSE(saw(c.line));
    rig.advance(2 * LauncherRig::MAX_SLICE_MS);
    EXPECT_TRUE(saw(c.line)) << c.line;
    EXPECT_TRUE(rig.runToStage(c.settled))
        << Launcher::stageName(rig.launcher.stage()).toStdString();
    EXPECT_EQ(rig.launcher.notice(), c.notice);
    EXPECT_TRUE(rig.logged(c.notice));
    // Nothing is left running that would walk back again later.
    rig.advance(4 * Launcher::BASE_TIMEOUT);
    EXPECT_EQ(rig.launcher.stage(), c.settled);
}

// In each setup the server has to answer up to the exchange under test and go quiet right there.
// Silenced too early, a different timer would elapse first; too late, the answer would get
// through.
const Timeout TIMEOUTS[] = {
    {"handshake",
     [](LauncherRig &rig) {
         rig.launcher.connectToLoginServer();
         return rig.now;
     },
     Connection::CONNECT_TIMEOUT, "Disconnected from the login server.", eLaunchEnterLogin,
     "The login server did not answer."},
    {"login",
     [](LauncherRig &rig) {
         rig.launcher.connectToLoginServer();
         // The handshake has to finish first, or the connect timeout of the row above would be the
         // one to run.
         EXPECT_TRUE(
             rig.runUntil([&] { return rig.launcher.loginClient()->state() == eConnected; }));
         rig.login.setLoss(1.0);
         return rig.now;
     },
     Launcher::BASE_TIMEOUT, "Timer 'Login timeout' elapsed.", eLaunchEnterLogin,
     "The login server did not answer the login."},
    {"play",
     [](LauncherRig &rig) {
         EXPECT_TRUE(rig.walkToServerSelection());
         // Set before play(), so that no answer to the request can slip through.
         rig.login.setLoss(1.0);
         rig.launcher.servers()->setCurrentServerIndex(0);
         rig.launcher.play();
         return rig.now;
     },
     Launcher::BASE_TIMEOUT, "Timer 'Play timeout' elapsed.", eLaunchSelectServer,
     "The login server did not answer the play request."},
    {"world login",
     [](LauncherRig &rig) {
         EXPECT_TRUE(rig.walkToServerSelection());
         rig.launcher.servers()->setCurrentServerIndex(0);
         rig.launcher.play();
         EXPECT_TRUE(rig.runToStage(eLaunchEnteringWorld));
         // The time is taken on entering the stage, not on connecting: the three base timeouts
         // also cover the delay before the connection and its handshake.
         const int64_t granted = rig.now;
         EXPECT_TRUE(
             rig.runUntil([&] { return rig.launcher.worldClient()->state() == eConnected; }));
         rig.world.setLoss(1.0);
         return granted;
     },
     3 * Launcher::BASE_TIMEOUT, "Timer 'World login timeout' elapsed.", eLaunchSelectServer,
     "The world server did not accept the login."},
    {"character list",
     [](LauncherRig &rig) {
         EXPECT_TRUE(rig.walkToServerSelection());
         rig.launcher.servers()->setCurrentServerIndex(0);
         rig.launcher.play();
         // With SendCharInfo withheld the launcher gets no further than this stage, and no loss is
         // needed.
         EXPECT_TRUE(rig.runToStage(eLaunchEnteredWorld));
         return rig.now;
     },
     Launcher::CHARACTER_LIST_TIMEOUT, "Timer 'Character list timeout' elapsed.",
     eLaunchSelectServer, "The world server did not send the character list.", "SendCharInfo"},
    {"logout",
     [](LauncherRig &rig) {
         EXPECT_TRUE(rig.walkToLoadingZone());
         // The stage is forced, as the walk ends in eLaunchLoadingZone.
         rig.launcher.setStage(eLaunchLeavingZone);
         EXPECT_EQ(rig.launcher.sendEmpty(MessageID::Logout), eNetworkOK);
         // Taken when the logout is sent. The stage change to eLaunchLeftZone comes later and must
         // not restart the count.
         const int64_t started = rig.now;
         EXPECT_TRUE(rig.runToStage(eLaunchLeftZone));
         return started;
     },
     Launcher::LOGOUT_TIMEOUT, "Timer 'Logout timeout' elapsed.", eLaunchSelectCharacter,
     "The zone server did not end the session after the logout.", "SessionDisconnect"},
    {"world entry",
     [](LauncherRig &rig) {
         EXPECT_TRUE(rig.walkToCharacterSelection());
         rig.launcher.characters()->setCurrentIndex(0);
         rig.launcher.enterWorld();
         // Loss begins only once the zone is connected, so the entry goes unanswered on a working
         // session.
         EXPECT_TRUE(
             rig.runUntil([&] { return rig.launcher.zoneClient()->state() == eConnected; }));
         rig.zone.setLoss(1.0);
         return rig.now;
     },
     Launcher::BASE_TIMEOUT, "Timer 'World entry timeout' elapsed.", eLaunchSelectCharacter,
     "The zone server did not answer the zone entry."},
};

INSTANTIATE_TEST_SUITE_P(Timers, LauncherTimeout, ::testing::ValuesIn(TIMEOUTS),
                         [](const ::testing::TestParamInfo<Timeout> &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "world login" becomes "world_login".
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(LauncherFailure, RefusalsLeadBackWithTheirLine)
{
    {
        SCOPED_TRACE("wrong password");
        LauncherRig rig;
        rig.launcher.setPassword("wrong");
        rig.launcher.connectToLoginServer();
        EXPECT_TRUE(rig.runUntil([&] { return rig.logged("Failed to log in."); }));
        EXPECT_EQ(rig.launcher.stage(), eLaunchEnterLogin);
        EXPECT_TRUE(rig.staysAt(eLaunchEnterLogin));
        rig.advance(2 * Launcher::BASE_TIMEOUT);
        EXPECT_EQ(rig.launcher.notice(), "Failed to log in.");
    }
    {
        SCOPED_TRACE("world down");
        TestServerConfig config = TestServerConfig::defaults(2);
        config.worlds[1].status = 1;
        LauncherRig rig(config);
        ASSERT_TRUE(rig.walkToServerSelection());
        rig.launcher.servers()->setCurrentServerIndex(1);
        rig.launcher.play();
        EXPECT_TRUE(rig.runUntil([&] {
            return rig.logged("Play permission denied for server 'Second Test World' (ID=2), "
                              "reason = 1.");
        }));
        EXPECT_EQ(rig.launcher.stage(), eLaunchSelectServer);
    }
    {
        SCOPED_TRACE("zone unavailable");
        LauncherRig rig;
        ASSERT_TRUE(rig.walkToCharacterSelection());
        rig.launcher.characters()->setCurrentIndex(0);
        rig.launcher.characters()->items()[0].name = "Nobody";
        rig.launcher.enterWorld();
        EXPECT_TRUE(rig.runUntil([&] { return rig.logged("The zone is unavailable."); }));
        EXPECT_EQ(rig.launcher.stage(), eLaunchSelectCharacter);
    }
}

namespace {

// Answers the login with a body of the given length, cut from the test server's own answer.
class ShortAnswerLoginServer : public LoginServer
{
public:
    using LoginServer::LoginServer;

    int bodySize = 0;

protected:
    void handleMessage(TestPeerSession &session, quint16 opcode, const QByteArray &body) override
    {
        // The server's own answer is withheld; the login itself stands.
        LoginServer::handleMessage(session, opcode, body);
        if (opcode == eOpLogin) {
            log("login answered short");
            sendPayload(session,
                        TestMessageWriter::loginAccepted(true, 1, "KEY").left(2 + bodySize));
        }
    }
};

class ShortAnswerRig : public SteppedLaunch
{
public:
    explicit ShortAnswerRig(int bodySize)
        : config(withholdingTheAnswer()), login(config), world(config), zone(config), launcher(&log)
    {
        login.bodySize = bodySize;
        attach(launcher, login, world, zone);
        useTestLogin(config.user, LauncherRig::PASSWORD);
    }

    static TestServerConfig withholdingTheAnswer()
    {
        TestServerConfig config = TestServerConfig::defaults(1);
        config.withheldTimes.insert("LoginAccepted", 1);
        return config;
    }

    // Declared in the order of use: the servers are built from config, and the launcher is given
    // the address of log.
    TestServerConfig config;
    Log log;
    ShortAnswerLoginServer login;
    WorldServer world;
    ZoneServer zone;
    Launcher launcher;
};

} // namespace

TEST(LauncherFailure, AnUndecodableLoginAnswerFailsTheLoginAtOnce)
{
    // One byte short of the answer's table.
    ShortAnswerRig rig(41);
    rig.launcher.connectToLoginServer();
    EXPECT_TRUE(rig.runUntil([&] { return rig.log.lines().contains("Failed to log in."); }, 100));
    EXPECT_EQ(rig.launcher.stage(), eLaunchEnterLogin);
    EXPECT_EQ(rig.launcher.notice(), "Failed to log in.");
    // The login's timer stopped with the stage: nothing elapses later.
    rig.advance(2 * Launcher::BASE_TIMEOUT);
    EXPECT_EQ(rig.launcher.notice(), "Failed to log in.");
    EXPECT_EQ(rig.launcher.stage(), eLaunchEnterLogin);
}

TEST(LauncherFailure, LoginAnswersOfTheTableAloneAndWithItsTwoZeroBytesAreTaken)
{
    for (int bodySize : {42, 44}) {
        SCOPED_TRACE(bodySize);
        ShortAnswerRig rig(bodySize);
        ASSERT_TRUE(rig.walkToServerSelection());
        EXPECT_EQ(rig.serverLogged("login answered short"), 1);
    }
    // The test server's own answer is the longer one.
    EXPECT_EQ(TestMessageWriter::loginAccepted(true, 1, "KEY").size(), 2 + 44);
}

// Covers both refusals of play() in one session. Neither may change the stage, and the login after
// the first one shows that the launcher can still be used.
TEST(LauncherFailure, PlayNeedsALoginAndAServer)
{
    LauncherRig rig;
    rig.launcher.play();
    EXPECT_TRUE(rig.logged("Must be logged in to play."));
    EXPECT_EQ(rig.launcher.stage(), eLaunchEnterLogin);
    ASSERT_TRUE(rig.walkToServerSelection());
    // An index of -1 clears the selection.
    rig.launcher.servers()->setCurrentServerIndex(-1);
    rig.launcher.play();
    EXPECT_TRUE(rig.logged("No server was selected."));
    EXPECT_EQ(rig.launcher.stage(), eLaunchSelectServer);
}

TEST(LauncherFailure, GoingBackBeforeTheDelayedWorldConnectionCancelsIt)
{
    LauncherRig rig;
    ASSERT_TRUE(rig.walkToServerSelection());
    rig.launcher.servers()->setCurrentServerIndex(0);
    rig.launcher.play();
    ASSERT_TRUE(rig.runToStage(eLaunchEnteringWorld));
    // Makes sure the delay is still running; with the connection already begun, the test would
    // cover a different case.
    ASSERT_EQ(rig.launcher.worldClient()->state(), eDisconnected);
    rig.launcher.toLoginEntry();
    // Each step lasts at least a millisecond, so the delay runs out meanwhile.
    EXPECT_TRUE(rig.staysAt(eLaunchEnterLogin, 2 * Launcher::WORLD_CONNECT_DELAY));
    EXPECT_EQ(rig.launcher.worldClient()->state(), eDisconnected);
    // The one request is the login server's. A world connection that started after all would make
    // it two.
    EXPECT_EQ(rig.serverLogged("session request"), 1);
}

// Follows a whole zone change: the request, the grant, and the way back through the world server
// into a zone.
TEST(LauncherZoneChange, ReconnectsThroughTheWorldWithTheZoningFlag)
{
    LauncherRig rig;
    ASSERT_TRUE(rig.walkToLoadingZone());
    // Zone changes are accepted in this stage only, and the walk stops one short of it.
    rig.launcher.setStage(eLaunchEnteredZone);
    ZonePoint point;
    point.pointID = 4;
    point.zoneID = 2;
    point.x = 1.5f;
    point.y = -2.0f;
    point.z = 3.0f;
    rig.launcher.changeZone(point);
    // The change counts as pending from the request on, before the server has answered.
    EXPECT_TRUE(rig.launcher.isChangingZones());
    // A second request while one is pending sends nothing.
    rig.launcher.changeZone(point);
    // Drops the stages of the first walk, so that the list below holds the change alone.
    rig.stages.clear();
    ASSERT_TRUE(rig.runToStage(eLaunchLoadingZone));
    EXPECT_EQ(rig.serverLogged("<- ZoneChange"), 1);
    // eLaunchSelectCharacter is missing on purpose: during a change the launcher enters with the
    // same character and does not stop to ask.
    EXPECT_EQ(rig.stages,
              (QVector<LaunchStage>{eLaunchChangingZone, eLaunchEnteringWorld, eLaunchEnteredWorld,
                                    eLaunchEnteringZone, eLaunchLoadingZone}));
    EXPECT_TRUE(rig.logged("Zone change to zoneID 2 granted."));
    EXPECT_EQ(rig.serverLogged("changing zones"), 1);
    EXPECT_FALSE(rig.launcher.isChangingZones());
    // Once for the first walk and once for the change.
    EXPECT_EQ(rig.serverLogged("'Testwarrior' enters zone"), 2);
}

TEST(LauncherZoneChange, AWorldThatDoesNotAnswerOnTheWayGivesUpTheChange)
{
    LauncherRig rig;
    ASSERT_TRUE(rig.walkToLoadingZone());
    rig.launcher.setStage(eLaunchEnteredZone);
    ZonePoint point;
    point.zoneID = 2;
    rig.launcher.changeZone(point);
    // The grant has to arrive before the world server is silenced, so that the change fails on its
    // way and not at the request.
    ASSERT_TRUE(rig.runToStage(eLaunchChangingZone));
    rig.world.setLoss(1.0);
    // Back on the server page, which the window shows only once no change is pending.
    EXPECT_TRUE(rig.runToStage(eLaunchSelectServer));
    EXPECT_FALSE(rig.launcher.isChangingZones());
    EXPECT_EQ(rig.launcher.notice(), "The world server did not answer.");
}

TEST(LauncherZoneChange, RequestsOnlyFromTheZone)
{
    LauncherRig rig;
    ASSERT_TRUE(rig.walkToLoadingZone());
    // The launcher is in eLaunchLoadingZone here, where a change must be ignored.
    ZonePoint point;
    point.zoneID = 2;
    rig.launcher.changeZone(point);
    EXPECT_FALSE(rig.launcher.isChangingZones());
    // The condition is never true, so this just runs 20 steps, giving a wrongly sent request time
    // to reach the server's log.
    rig.runUntil([] { return false; }, 20);
    EXPECT_EQ(rig.serverLogged("<- ZoneChange"), 0);
}

// Zone messages handed to the launcher as the zone connection emits them.
class LauncherZoneMessages : public ::testing::Test
{
protected:
    LauncherZoneMessages() : launcher(&log)
    {
        // The mark is read during the signal, so it has to be set on the message before the
        // launcher emits it again.
        QObject::connect(&launcher, &Launcher::messageReceived, [this](Message &message) {
            reemitted.append(message.id());
            handled.append(message.handled());
        });
    }

    void receive(Connection *connection, Message &message)
    {
        // Emitting is a plain call here: the launcher's slots have run by the time it returns, and
        // tests can check results without stepping.
        emit connection->messageReceived(message);
    }

    // In these tests a status of 0 grants the change and -1 denies it.
    static ZoneChangeMessage grant(int zoneID, int status)
    {
        ZoneChangeMessage message;
        message.zoneID = static_cast<unsigned short>(zoneID);
        message.status = status;
        return message;
    }

    Log log;
    QVector<MessageID> reemitted;
    QVector<bool> handled;
    Launcher launcher;
};

// The first grant, for zone 5, fixes the target. One for zone 6 is marked handled but neither
// logged nor followed.
TEST_F(LauncherZoneMessages, SecondGrantChangesNothingButIsHandled)
{
    launcher.setStage(eLaunchEnteredZone);
    ZoneChangeMessage first = grant(5, 0);
    receive(launcher.zoneClient(), first);
    EXPECT_EQ(launcher.stage(), eLaunchChangingZone);
    ZoneChangeMessage second = grant(6, 0);
    receive(launcher.zoneClient(), second);
    EXPECT_EQ(launcher.stage(), eLaunchChangingZone);
    EXPECT_TRUE(launcher.isChangingZones());
    EXPECT_FALSE(log.lines().contains("Zone change to zoneID 6 granted."));
    EXPECT_EQ(handled, (QVector<bool>{true, true}));
}

TEST_F(LauncherZoneMessages, DeniedChangeClearsThePendingZone)
{
    launcher.setStage(eLaunchChangingZone);
    ZoneChangeMessage granted = grant(5, 0);
    launcher.setStage(eLaunchEnteredZone);
    receive(launcher.zoneClient(), granted);
    ASSERT_TRUE(launcher.isChangingZones());
    // A denial counts even after a grant and takes back the pending change.
    ZoneChangeMessage denied = grant(5, -1);
    receive(launcher.zoneClient(), denied);
    EXPECT_FALSE(launcher.isChangingZones());
    EXPECT_TRUE(log.lines().contains("Zone change denied, status = -1."));
}

TEST_F(LauncherZoneMessages, EveryMessageIsReemittedWithItsHandledMark)
{
    // The connection letter picks the client that emits the message; handled is the mark expected
    // on it afterwards.
    struct Case
    {
        char connection;
        MessageID id;
        bool handled;
    };
    const Case cases[] = {
        {'L', MessageID::MOTD, false},       {'W', MessageID::GuildsList, true},
        {'W', MessageID::MOTD, false},       {'Z', MessageID::ZoneEntry, false},
        {'Z', MessageID::LogoutReply, true}, {'Z', MessageID::NewZone, false},
    };
    for (const Case &c : cases) {
        Message message(c.id);
        receive(c.connection == 'L'   ? static_cast<Connection *>(launcher.loginClient())
                : c.connection == 'W' ? static_cast<Connection *>(launcher.worldClient())
                                      : static_cast<Connection *>(launcher.zoneClient()),
                message);
    }
    // Unhandled messages are passed on as well, so the count must match the whole table.
    ASSERT_EQ(reemitted.size(), int(sizeof(cases) / sizeof(cases[0])));
    // Both vectors grow by one in the same slot call, so one index serves for the two and for the
    // case that caused them.
    for (int i = 0; i < reemitted.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reemitted[i], cases[i].id);
        EXPECT_EQ(handled[i], cases[i].handled);
    }
    // The test never calls setStage(), so the messages alone brought the launcher here, and the
    // last one did not move it away.
    EXPECT_EQ(launcher.stage(), eLaunchLeftZone);
}

TEST(LauncherStages, NamesAndInteractiveStages)
{
    EXPECT_EQ(Launcher::stageName(eLaunchEnterLogin), "eLaunchEnterLogin");
    EXPECT_EQ(Launcher::stageName(eLaunchChangingZone), "eLaunchChangingZone");
    // Valid stages run from 0 to 13, so these are the nearest values outside on either side.
    EXPECT_EQ(Launcher::stageName(14), "eLaunchInvalid");
    EXPECT_EQ(Launcher::stageName(-1), "eLaunchInvalid");
    // Indexed by stage number: stages 0 and 1 both give eLaunchEnterLogin, and 2 to 4 give
    // eLaunchSelectServer.
    const LaunchStage interactive[] = {
        eLaunchEnterLogin,   eLaunchEnterLogin,      eLaunchSelectServer,    eLaunchSelectServer,
        eLaunchSelectServer, eLaunchSelectCharacter, eLaunchSelectCharacter, eLaunchSelectCharacter,
        eLaunchEnteredZone,  eLaunchEnteredZone,     eLaunchEnteredZone,     eLaunchEnteredZone,
        eLaunchEnteredZone,  eLaunchEnteredZone};
    for (int stage = 0; stage < 14; stage++)
        EXPECT_EQ(Launcher::interactiveStageFor(stage), interactive[stage]) << stage;
    // A number out of range falls back to the login page.
    EXPECT_EQ(Launcher::interactiveStageFor(14), eLaunchEnterLogin);
}

TEST(LauncherStages, StageChangeIsAnnouncedOnce)
{
    Log log;
    Launcher launcher(&log);
    int changes = 0;
    QObject::connect(&launcher, &Launcher::launchStageChanged, [&] { changes++; });
    // Has to exist before the first stage change, whose debug line is looked up below.
    DebugCapture capture;
    launcher.setStage(eLaunchSelectServer);
    // Setting the current stage again must not emit the signal a second time.
    launcher.setStage(eLaunchSelectServer);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(DebugCapture::messages().contains(
        "Changing stage: eLaunchEnterLogin -> eLaunchSelectServer"));
    // A host name is refused and a numeric address accepted; the return value tells the caller
    // which.
    EXPECT_FALSE(launcher.setLoginHost(QString("login.example")));
    EXPECT_TRUE(launcher.setLoginHost(QString("127.0.0.2")));
    EXPECT_EQ(launcher.loginHost(), QHostAddress("127.0.0.2"));
}

} // namespace
