/*
 * Checks the launcher window as a view of the launcher: which page it shows, whether that page
 * takes input and whether the window is visible at each stage. Some tests set the stage directly,
 * others let the rig's servers bring it about, among them a world server that loses everything.
 * The menu, the log view, the notice label and the end of the program on close are covered as
 * well.
 */
#include "ClientRig.h"
#include "tests/ui/zone/ModalAnswer.h"

#include "core/catalogue/ZonePoint.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "ui/launcher/CharacterSelectionWidget.h"
#include "ui/launcher/LauncherWindow.h"
#include "ui/launcher/LoginWidget.h"
#include "ui/launcher/ServerSelectionWidget.h"
#include "ui/zone/ZoneViewerWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class LauncherWindowTest : public testing::Test
{
protected:
    // Members are initialised in the order they are declared, so the rig must stay above the
    // window, whose initialiser takes the rig's game.
    ClientRig rig;
    LauncherWindow window{rig.game.get()};
};

} // namespace

TEST_F(LauncherWindowTest, BuildsThePagesAboveTheLog)
{
    EXPECT_EQ(window.windowTitle(), "Tarvane Launcher");
    EXPECT_EQ(window.minimumSize(), QSize(600, 600));
    EXPECT_EQ(window.launcher(), &rig.launcher);
    ASSERT_EQ(window.pages()->count(), 3);
    EXPECT_EQ(window.pages()->widget(0), window.loginPage());
    EXPECT_EQ(window.pages()->widget(1), window.serverPage());
    EXPECT_EQ(window.pages()->widget(2), window.characterPage());
    EXPECT_EQ(window.pages()->currentWidget(), window.loginPage());
    EXPECT_TRUE(window.logView()->isReadOnly());
    EXPECT_EQ(window.logView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Written after the window was built, so the view has to follow the log and not just copy it
    // once.
    rig.log.writeLine(QString("A line for the view"));
    EXPECT_TRUE(window.logView()->toPlainText().contains("A line for the view"));
}

TEST_F(LauncherWindowTest, APasswordThatIsNotRememberedIsSaidInTheViewNotTheLog)
{
    const QString reason = "Password not remembered: no keychain service is running, and the "
                           "password is not stored anywhere else.";
    rig.credentials->refuseWrites(reason);
    // The store refuses the password on both logins, yet the reason may appear once in the view.
    // Going back to login entry makes the second visit a complete new login.
    for (int visit = 0; visit < 2; visit++) {
        ASSERT_TRUE(rig.walkToServerSelection());
        rig.launcher.toLoginEntry();
    }
    EXPECT_EQ(window.logView()->toPlainText().count(reason), 1);
    EXPECT_FALSE(rig.log.lines().contains(reason));
}

TEST_F(LauncherWindowTest, QuitClosesTheWindow)
{
    window.show();
    const QList<QAction *> menus = window.menuBar()->actions();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->text(), "&File");
    const QList<QAction *> entries = menus[0]->menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), "Select Asset Directory...");
    EXPECT_EQ(entries[1]->text(), "&Quit");
    EXPECT_EQ(entries[1]->shortcut(), QKeySequence(QKeySequence::Quit));
    // Triggering the action runs what a click on the entry would, without opening the menu.
    entries[1]->trigger();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(LauncherWindowTest, TheAssetDirectoryCanBeChangedFromTheMenu)
{
    const QString before = rig.game->assetPath();
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    // Has to be in place before the action is triggered: the modal dialog runs inside trigger(),
    // and this function does not go on until it is closed.
    ModalAnswer<QFileDialog> answer([&](QFileDialog *d) {
        d->setDirectory(other.path());
        chooseFile(d, other.path());
        // QFileDialog makes accept() protected while QDialog has it public. The call through the
        // base is allowed and, being virtual, still reaches the file dialog's version.
        static_cast<QDialog *>(d)->accept();
    });
    window.menuBar()->actions()[0]->menu()->actions()[0]->trigger();
    EXPECT_EQ(answer.count(), 1);
    // Canonical paths resolve symbolic links, so two spellings of the same directory compare
    // equal.
    EXPECT_EQ(QDir(rig.game->assetPath()).canonicalPath(), QDir(other.path()).canonicalPath());
    EXPECT_NE(rig.game->assetPath(), before);
}

TEST_F(LauncherWindowTest, TheNoticeSaysWhyTheLauncherWentBack)
{
    window.show();
    EXPECT_TRUE(window.noticeLabel()->isHidden());
    // With a loss of 1.0 nothing gets through to or from the world server, while the login server
    // still answers, so the walk succeeds and entering the world does not.
    rig.world.setLoss(1.0);
    ASSERT_TRUE(rig.walkToServerSelection());
    rig.launcher.servers()->setCurrentServerIndex(0);
    rig.launcher.play();
    // The walk ended at eLaunchSelectServer too. Passing through this stage first shows that the
    // launcher went on and then came back.
    ASSERT_TRUE(rig.runToStage(eLaunchEnteringWorld));
    EXPECT_TRUE(rig.runToStage(eLaunchSelectServer));
    EXPECT_EQ(window.pages()->currentWidget(), window.serverPage());
    EXPECT_TRUE(window.serverPage()->isEnabled());
    EXPECT_TRUE(window.noticeLabel()->isVisible());
    EXPECT_EQ(window.noticeLabel()->text(), "The world server did not answer.");
    // Pressing Enter World again clears it and logs in again on the way.
    rig.world.setLoss(0.0);
    rig.launcher.play();
    EXPECT_TRUE(window.noticeLabel()->isHidden());
    EXPECT_TRUE(rig.runToStage(eLaunchSelectCharacter));
}

TEST_F(LauncherWindowTest, StagesChooseThePage)
{
    // The values index the pages array below, so both must keep the same order.
    enum Page
    {
        Login,
        Server,
        Character
    };
    // Each row gives a stage and what the window must then show: the page, whether it takes input,
    // and whether the window is visible. For eLaunchEnteringWorld, for example, the server page is
    // in view but disabled.
    const struct
    {
        LaunchStage stage;
        Page page;
        bool enabled;
        bool shown;
    } flow[] = {
        {eLaunchEnterLogin, Login, true, true},
        {eLaunchSendingLogin, Login, false, true},
        {eLaunchSelectServer, Server, true, true},
        {eLaunchRequestingPlay, Server, false, true},
        {eLaunchEnteringWorld, Server, false, true},
        {eLaunchEnteredWorld, Server, false, true},
        {eLaunchSelectCharacter, Character, true, true},
        {eLaunchEnteringZone, Character, false, false},
        {eLaunchLoadingZone, Character, false, false},
        {eLaunchEnteredZone, Login, true, false},
        {eLaunchCamping, Login, false, false},
        {eLaunchLeavingZone, Login, false, false},
        {eLaunchLeftZone, Login, false, false},
        {eLaunchChangingZone, Login, false, false},
    };
    QWidget *pages[] = {window.loginPage(), window.serverPage(), window.characterPage()};
    window.show();
    // The launcher starts at the login stage, for which setStage signals nothing.
    for (const auto &step : flow) {
        // Puts the stage's name into any failure message, as the checks are the same lines for all
        // rows.
        SCOPED_TRACE(Launcher::stageName(step.stage).toStdString());
        rig.launcher.setStage(step.stage);
        // Called by hand so that the first row is checked like the others, although its setStage
        // changes nothing.
        window.updateLaunchStage();
        EXPECT_EQ(window.pages()->currentWidget(), pages[step.page]);
        EXPECT_EQ(window.pages()->currentWidget()->isEnabled(), step.enabled);
        EXPECT_EQ(window.isVisible(), step.shown);
    }
}

TEST_F(LauncherWindowTest, StaysHiddenWhileAZoneChangeIsPending)
{
    window.show();
    rig.launcher.setStage(eLaunchEnteredZone);
    ZonePoint point;
    point.zoneID = 2;
    rig.launcher.changeZone(point);
    ASSERT_TRUE(rig.launcher.isChangingZones());
    rig.launcher.setStage(eLaunchEnteringWorld);
    EXPECT_FALSE(window.isVisible());
    // At this stage the window is normally shown, as the table above has it; the pending zone
    // change alone keeps it hidden.
    rig.launcher.setStage(eLaunchSelectCharacter);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(LauncherWindowTest, ClosingItEndsTheProgramWhileTheZoneWindowIsHidden)
{
    ZoneViewerWindow zoneWindow(rig.game.get());
    zoneWindow.setWindowState(Qt::WindowMaximized);
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    window.show();
    // A zero timer fires once the event loop runs. Closing the window before exec() would be too
    // early, as there would be no loop to end.
    QTimer::singleShot(0, &window, &QWidget::close);
    // Only a guard against a loop that never ends; the close comes first.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { qApp->exit(1); });
    guard.start(10000);
    // The exit code tells the two ends apart: 0 when the close ended the loop, 1 when the guard
    // did.
    EXPECT_EQ(qApp->exec(), 0);
    EXPECT_EQ(lastClosed.count(), 1);
    EXPECT_FALSE(zoneWindow.isVisible());
}
