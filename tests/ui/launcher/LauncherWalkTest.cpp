/*
 * Walks the launcher window from the login page into the zone by typing and clicking as a user
 * would, against the login, world and zone servers of the rig. The fixture creates the game and
 * then the window over it; a test acts on a page, lets the rig run until a stage or log line is
 * reached, and checks what the window shows. Other tests follow the password to see where it is
 * kept, start a second launcher on the same settings, camp out of the zone, and repeat the walk
 * with datagrams lost.
 */
#include "ClientRig.h"
#include "DebugCapture.h"

#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/zone/Zone.h"
#include "ui/launcher/CharacterSelectionWidget.h"
#include "ui/launcher/LauncherWindow.h"
#include "ui/launcher/LoginWidget.h"
#include "ui/launcher/ServerSelectionWidget.h"
#include "ui/zone/ZoneScene.h"
#include "ui/zone/ZoneViewerWindow.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Odd enough that finding it in the settings file, the log or the debug output cannot be chance.
const char *const SECRET = "Qv7-unusual-secret";

TestServerConfig secretConfig(double loss)
{
    TestServerConfig config = TestServerConfig::defaults(2);
    // The server side gets a digest of SECRET, so a login has to be typed with that same text to
    // succeed.
    config.passwordDigest = TestServerConfig::digestOf(SECRET);
    config.loss = loss;
    config.seed = 11;
    return config;
}

// A launcher window over a game that has just started, with nothing stored yet: the user
// types the whole login.
class LauncherWalkTest : public testing::Test
{
protected:
    explicit LauncherWalkTest(double loss = 0.0) : rig(secretConfig(loss), false)
    {
        // The window is built from the game pointer, so the game has to exist first.
        rig.createGame();
        window = std::make_unique<LauncherWindow>(rig.game.get());
        window->show();
    }

    void typeLogin(const QString &password)
    {
        LoginWidget *page = window->loginPage();
        page->userEdit()->setText(rig.config.user);
        // Key clicks add to the text already there. Without the clear, a second call, as actOnPage
        // may make, would type the password after the old one.
        page->passwordEdit()->clear();
        QTest::keyClicks(page->passwordEdit(), password);
        page->hostEdit()->setText("127.0.0.1");
        // The rig's login server has its own port, which replaces the one the page starts with.
        page->portEdit()->setText(QString::number(rig.login.port()));
        QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    }

    QWidget *currentPage() const { return window->pages()->currentWidget(); }

    // What a user does on the page shown, when it takes input.
    void actOnPage()
    {
        // Callers run this on each poll, so it may be called many times on one page. A hidden
        // window or a disabled page takes no input, and the call then does nothing.
        if (!window->isVisible() || !currentPage()->isEnabled())
            return;
        if (currentPage() == window->loginPage() && rig.launcher.stage() == eLaunchEnterLogin)
            typeLogin(SECRET);
        else if (currentPage() == window->serverPage())
            QTest::mouseClick(window->serverPage()->playButton(), Qt::LeftButton);
        else if (currentPage() == window->characterPage())
            QTest::mouseClick(window->characterPage()->playButton(), Qt::LeftButton);
    }

    // Declared before the window, so it is destroyed after it: the window holds a pointer to the
    // rig's game.
    ClientRig rig;
    std::unique_ptr<LauncherWindow> window;
};

// The same with one datagram in ten lost in each direction.
class LauncherLossWalkTest : public LauncherWalkTest
{
protected:
    LauncherLossWalkTest() : LauncherWalkTest(0.1) {}
};

} // namespace

TEST_F(LauncherWalkTest, FromTheLoginPageIntoTheZone)
{
    ASSERT_TRUE(rig.writeZone());
    EXPECT_EQ(window->loginPage()->hostEdit()->text(), "127.0.0.1");
    EXPECT_EQ(window->loginPage()->portEdit()->text(), "5998");

    typeLogin(SECRET);
    // The page is already disabled when the click returns, before the rig has taken a step, so a
    // second login cannot be sent from it.
    EXPECT_FALSE(currentPage()->isEnabled());
    ASSERT_TRUE(rig.runToStage(eLaunchSelectServer));
    EXPECT_EQ(currentPage(), window->serverPage());
    EXPECT_TRUE(currentPage()->isEnabled());

    QTest::mouseClick(window->serverPage()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(rig.runToStage(eLaunchSelectCharacter));
    EXPECT_EQ(currentPage(), window->characterPage());
    // The first character is selected without a click, which is why the zone's player is compared
    // with characters[0] below.
    EXPECT_EQ(rig.launcher.characters()->currentIndex(), 0);

    QTest::mouseClick(window->characterPage()->playButton(), Qt::LeftButton);
    // The window hides on the click itself and not only once the zone has been entered.
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(rig.runToStage(eLaunchEnteredZone));
    EXPECT_FALSE(window->isVisible());
    Zone *zone = rig.game->zone();
    EXPECT_TRUE(zone->isLoaded());
    EXPECT_EQ(zone->player()->name(), rig.config.characters[0].name);
    EXPECT_TRUE(window->logView()->toPlainText().contains("Connected to the zone server."));
}

TEST_F(LauncherWalkTest, EnterInThePasswordFieldLogsIn)
{
    LoginWidget *page = window->loginPage();
    page->userEdit()->setText(rig.config.user);
    page->hostEdit()->setText("127.0.0.1");
    page->portEdit()->setText(QString::number(rig.login.port()));
    // The user name comes first: Enter there does not log in yet.
    QTest::keyClick(page->userEdit(), Qt::Key_Return);
    EXPECT_TRUE(rig.staysAt(eLaunchEnterLogin));
    QTest::keyClicks(page->passwordEdit(), SECRET);
    QTest::keyClick(page->passwordEdit(), Qt::Key_Return);
    EXPECT_TRUE(rig.runToStage(eLaunchSelectServer));
}

TEST_F(LauncherWalkTest, WrongPasswordReturnsToTheLoginPage)
{
    typeLogin("not the password");
    // Waits for the log line and not for the stage: the launcher starts at eLaunchEnterLogin, so
    // that stage alone would not show that an answer came.
    ASSERT_TRUE(rig.runUntil([&] { return rig.logged("Failed to log in."); }));
    EXPECT_EQ(rig.launcher.stage(), eLaunchEnterLogin);
    EXPECT_EQ(currentPage(), window->loginPage());
    EXPECT_TRUE(currentPage()->isEnabled());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->logView()->toPlainText().contains("Failed to log in."));
}

TEST_F(LauncherWalkTest, PasswordStaysOutOfSettingsLogAndDebugOutput)
{
    // Set up before the login is typed, so that the messages of the whole login are captured.
    DebugCapture debug;
    typeLogin(SECRET);
    ASSERT_TRUE(rig.runToStage(eLaunchSelectServer));
    // The login is remembered at this point.
    QSettings *settings = rig.game->settings();
    // Writes pending changes out, since the file itself is read below and not just the values in
    // memory.
    settings->sync();
    ASSERT_EQ(settings->value("user").toString(), rig.config.user);
    EXPECT_EQ(rig.credentials->readPassword("127.0.0.1", rig.config.user), QString(SECRET));

    QFile file(settings->fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // Finding the user name proves that this is the file holding the login; only then does the
    // missing password mean anything.
    EXPECT_TRUE(stored.contains(rig.config.user.toUtf8()));
    EXPECT_FALSE(stored.contains(SECRET));
    for (const QString &key : settings->allKeys())
        EXPECT_NE(settings->value(key).toString(), QString(SECRET)) << qPrintable(key);

    // An empty log would let the loop below pass without checking a line. The captured debug
    // messages get the same check further down.
    EXPECT_FALSE(rig.log.lines().isEmpty());
    for (const QString &line : rig.log.lines())
        EXPECT_FALSE(line.contains(SECRET)) << qPrintable(line);
    EXPECT_FALSE(window->logView()->toPlainText().contains(SECRET));
    EXPECT_FALSE(DebugCapture::messages().isEmpty());
    for (const QString &line : DebugCapture::messages())
        EXPECT_FALSE(line.contains(SECRET)) << qPrintable(line);
}

TEST_F(LauncherWalkTest, RememberedLoginFillsTheNextStart)
{
    typeLogin(SECRET);
    ASSERT_TRUE(rig.runToStage(eLaunchSelectServer));
    // A second start with the same settings and store.
    MemoryCredentialStore *store = new MemoryCredentialStore();
    // This store starts empty and shares nothing with the rig's, so the password is put in under
    // the same host and user. The user name and port are left to come from the settings.
    store->writePassword("127.0.0.1", rig.config.user, SECRET);
    Launcher launcher(nullptr);
    Game game(nullptr, &launcher, store);
    LauncherWindow next(&game);
    EXPECT_EQ(next.loginPage()->userEdit()->text(), rig.config.user);
    EXPECT_EQ(next.loginPage()->passwordEdit()->text(), QString(SECRET));
    EXPECT_EQ(next.loginPage()->portEdit()->text(), QString::number(rig.login.port()));
}

TEST_F(LauncherWalkTest, ZoneWindowShowsTheZoneUntilCampingEnds)
{
    ASSERT_TRUE(rig.writeZone());
    ZoneViewerWindow zoneWindow(rig.game.get());
    zoneWindow.setWindowState(Qt::WindowMaximized);
    // The condition also does the work: on each poll it acts on the page shown and then looks at
    // the stage, so one call covers login, server and character selection.
    ASSERT_TRUE(rig.runUntil(
        [&] {
            actOnPage();
            return rig.launcher.stage() == eLaunchEnteredZone;
        },
        3000));
    EXPECT_TRUE(zoneWindow.isVisible());
    EXPECT_FALSE(window->isVisible());

    // The NPCs walk and the client follows them.
    const TestSpawn &npc = rig.zone.npcs().first();
    rig.zone.stepNpcs();
    const CharacterActor *actor = rig.game->zone()->actors()->findActor(npc.spawnID);
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(rig.runUntil(
        [&] {
            const vec3 &p = actor->currentState().position;
            // Only x and y are compared, each to within 0.2; the height is left out.
            return std::fabs(p.x - npc.x) < 0.2f && std::fabs(p.y - npc.y) < 0.2f;
        },
        200));

    // Closing the zone window camps; the launcher comes back with the characters.
    zoneWindow.close();
    EXPECT_EQ(rig.launcher.stage(), eLaunchCamping);
    // The zone window counts the seconds down and says how to stay.
    rig.advance(10000);
    EXPECT_TRUE(rig.runUntil(
        [&] {
            return zoneWindow.scene()->hintText().startsWith(
                "Camping: you leave the zone in 20 s.");
        },
        100))
        << zoneWindow.scene()->hintText().toStdString();
    EXPECT_TRUE(zoneWindow.scene()->hintText().endsWith("Move to stay."));
    // The hint gave 20 s after the first 10000 ms, so the whole wait is 30 s. Another 20100 ms
    // makes 30100, just past its end.
    rig.advance(20100);
    ASSERT_TRUE(rig.runToStage(eLaunchSelectCharacter));
    EXPECT_FALSE(zoneWindow.isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(currentPage(), window->characterPage());
    EXPECT_TRUE(currentPage()->isEnabled());
}

TEST_F(LauncherLossWalkTest, ReachesTheZoneWithDatagramsLost)
{
    ASSERT_TRUE(rig.writeZone());
    // The limit is 20000 where the walk without loss has 3000, because lost datagrams make the way
    // longer.
    EXPECT_TRUE(rig.runUntil(
        [&] {
            actOnPage();
            return rig.launcher.stage() == eLaunchEnteredZone;
        },
        20000));
    // At least one datagram must really have been dropped on its way to a server, or the walk
    // would say nothing about loss.
    EXPECT_GT(
        rig.login.droppedReceived() + rig.world.droppedReceived() + rig.zone.droppedReceived(), 0);
    EXPECT_TRUE(rig.game->zone()->isLoaded());
}
