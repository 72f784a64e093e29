/*
 * Tests the login, server and character pages one at a time against a real Launcher, without the
 * launcher window around them. Most tests fill the launcher's lists directly and emit its update
 * signal by hand, then click in the page and check the launcher's state and the page's own
 * signals. The logout and back tests walk the rig through its servers instead, because they need a
 * session to leave.
 */
#include "ClientRig.h"

#include "core/catalogue/CharacterInfo.h"
#include "core/catalogue/ServerInfo.h"
#include "ui/launcher/CharacterSelectionWidget.h"
#include "ui/launcher/LoginWidget.h"
#include "ui/launcher/ServerSelectionWidget.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void fillServers(ServerList *servers, int count)
{
    for (int i = 0; i < count; i++) {
        ServerInfo server;
        // IDs start at 10, so that with three servers (10 to 12) an ID can't be mistaken for a row
        // (0 to 2).
        server.serverID = unsigned(10 + i);
        server.name = QString("World %1").arg(i);
        server.host = "127.0.0.1";
        servers->append(server);
    }
}

void fillCharacters(CharacterList *characters, int count)
{
    for (int i = 0; i < count; i++) {
        CharacterInfo character;
        character.name = QString("Hero%1").arg(i);
        character.level = 1;
        characters->append(character);
    }
}

// The rows of the view that are selected, whole.
QList<int> selectedRows(QTableView *view)
{
    QList<int> rows;
    for (const QModelIndex &index : view->selectionModel()->selectedRows())
        rows.append(index.row());
    return rows;
}

// The point is in viewport coordinates, so clicks have to go to the view's viewport() and not to
// the view. The page is shown first, so that its rows are laid out.
QPoint rowCentre(QTableView *view, int row)
{
    return view->visualRect(view->model()->index(row, 0)).center();
}

class LauncherPagesTest : public testing::Test
{
protected:
    // Built anew for each test. The pages are locals of the test bodies, so they are destroyed
    // before the launcher they point to.
    ClientRig rig;
};

} // namespace

TEST_F(LauncherPagesTest, LoginPageStartsWithTheLauncherLogin)
{
    rig.launcher.setUserName("alice");
    rig.launcher.setPassword("hidden");
    rig.launcher.setLoginHost(QHostAddress("10.0.0.7"));
    rig.launcher.setLoginPort(6001);
    // Built after the launcher has its values, since the test is about what a new page shows.
    LoginWidget page(&rig.launcher);
    EXPECT_EQ(page.userEdit()->text(), "alice");
    EXPECT_EQ(page.passwordEdit()->text(), "hidden");
    EXPECT_EQ(page.passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page.hostEdit()->text(), "10.0.0.7");
    EXPECT_EQ(page.portEdit()->text(), "6001");
    EXPECT_EQ(page.loginButton()->text(), "Login");
}

TEST_F(LauncherPagesTest, LoginNeedsANumericHostAndAPortNumber)
{
    // The host has to be a literal IPv4 or IPv6 address, so names such as localhost are refused.
    // The port has to be a whole number that fits a port: 70000 is above 65535, 0 is refused as
    // well, and "59x8" must not pass as 59.
    const struct
    {
        const char *host;
        const char *port;
        bool accepted;
    } cases[] = {
        {"127.0.0.1", "5998", true},  {"::1", "7000", true},
        {"localhost", "5998", false}, {"login.example", "5998", false},
        {"", "5998", false},          {"127.0.0.1", "", false},
        {"127.0.0.1", "59x8", false}, {"127.0.0.1", "70000", false},
        {"127.0.0.1", "0", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.host, c.port).toStdString());
        // Set again for each case, because an accepted case leaves its own values in the shared
        // launcher. A refused login has to leave all four as they are here, with no field taken
        // over alone.
        rig.launcher.setUserName("before");
        rig.launcher.setPassword("old");
        rig.launcher.setLoginHost(QHostAddress("10.9.9.9"));
        rig.launcher.setLoginPort(1234);
        LoginWidget page(&rig.launcher);
        QSignalSpy entered(&page, &LoginWidget::loginEntered);
        page.userEdit()->setText("carol");
        page.passwordEdit()->setText("typed");
        page.hostEdit()->setText(c.host);
        page.portEdit()->setText(c.port);
        QTest::mouseClick(page.loginButton(), Qt::LeftButton);
        EXPECT_EQ(entered.count(), c.accepted ? 1 : 0);
        EXPECT_EQ(rig.launcher.userName(), c.accepted ? "carol" : "before");
        EXPECT_EQ(rig.launcher.password(), c.accepted ? "typed" : "old");
        EXPECT_EQ(rig.launcher.loginHost(),
                  c.accepted ? QHostAddress(c.host) : QHostAddress("10.9.9.9"));
        EXPECT_EQ(rig.launcher.loginPort(), c.accepted ? QString(c.port).toInt() : 1234);
        // Even an accepted login leaves the stage alone: the page stores the values and emits
        // loginEntered, and nothing in this test is connected to that signal.
        EXPECT_EQ(rig.launcher.stage(), eLaunchEnterLogin);
    }
}

TEST_F(LauncherPagesTest, ServerListUpdateSelectsTheFirstServer)
{
    ServerSelectionWidget page(&rig.launcher);
    QSignalSpy play(&page, &ServerSelectionWidget::playRequested);
    // Filling the list tells the page nothing by itself; the signal emitted next makes it refresh
    // and select row 0.
    fillServers(rig.launcher.servers(), 3);
    emit rig.launcher.serverListUpdated();
    EXPECT_EQ(rig.launcher.servers()->currentServerIndex(), 0);
    EXPECT_EQ(selectedRows(page.serverView()), QList<int>{0});
    QTest::mouseClick(page.playButton(), Qt::LeftButton);
    EXPECT_EQ(play.count(), 1);
}

TEST_F(LauncherPagesTest, EmptyServerListOffersNothingToPlay)
{
    ServerSelectionWidget page(&rig.launcher);
    QSignalSpy play(&page, &ServerSelectionWidget::playRequested);
    // An index left over from an earlier, longer list: the update has to reset it to -1, or it
    // would point past the end of the empty list.
    rig.launcher.servers()->setCurrentServerIndex(2);
    emit rig.launcher.serverListUpdated();
    EXPECT_EQ(rig.launcher.servers()->currentServerIndex(), -1);
    EXPECT_TRUE(selectedRows(page.serverView()).isEmpty());
    QTest::mouseClick(page.playButton(), Qt::LeftButton);
    // Calls the slot directly with an invalid index, which gets round the button; that must not
    // request play either.
    page.playOnServer(QModelIndex());
    EXPECT_EQ(play.count(), 0);
}

TEST_F(LauncherPagesTest, ClickingAndDoubleClickingServerRows)
{
    ServerSelectionWidget page(&rig.launcher);
    QSignalSpy play(&page, &ServerSelectionWidget::playRequested);
    fillServers(rig.launcher.servers(), 3);
    emit rig.launcher.serverListUpdated();
    page.resize(400, 300);
    page.show();
    // The clicks below aim at row positions, which need a page that is laid out and on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    QWidget *cells = page.serverView()->viewport();
    QTest::mouseClick(cells, Qt::LeftButton, Qt::NoModifier, rowCentre(page.serverView(), 1));
    EXPECT_EQ(rig.launcher.servers()->currentServerIndex(), 1);
    EXPECT_EQ(selectedRows(page.serverView()), QList<int>{1});
    // A single click only selects. This is why the one request counted at the end has to come from
    // the double click.
    EXPECT_EQ(play.count(), 0);

    const QPoint third = rowCentre(page.serverView(), 2);
    QTest::mouseClick(cells, Qt::LeftButton, Qt::NoModifier, third);
    QTest::mouseDClick(cells, Qt::LeftButton, Qt::NoModifier, third);
    EXPECT_EQ(rig.launcher.servers()->currentServerIndex(), 2);
    EXPECT_EQ(play.count(), 1);
}

TEST_F(LauncherPagesTest, LogoutButtonReturnsToTheLogin)
{
    ServerSelectionWidget page(&rig.launcher);
    // The page was built before the walk, so it follows the session through the launcher's
    // signals.
    ASSERT_TRUE(rig.walkToServerSelection());
    QTest::mouseClick(page.logoutButton(), Qt::LeftButton);
    EXPECT_EQ(rig.launcher.stage(), eLaunchEnterLogin);
}

TEST_F(LauncherPagesTest, ClickedCharacterEntersTheZone)
{
    CharacterSelectionWidget page(&rig.launcher);
    QSignalSpy play(&page, &CharacterSelectionWidget::playRequested);
    // The page only asks to play. This connection turns the request into a stage change, which the
    // last check looks at.
    QObject::connect(&page, &CharacterSelectionWidget::playRequested, &rig.launcher,
                     &Launcher::enterWorld);
    fillCharacters(rig.launcher.characters(), 3);
    emit rig.launcher.characterListUpdated();
    EXPECT_EQ(rig.launcher.characters()->currentIndex(), 0);
    EXPECT_EQ(selectedRows(page.characterView()), QList<int>{0});
    page.resize(400, 300);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    QTest::mouseClick(page.characterView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      rowCentre(page.characterView(), 1));
    EXPECT_EQ(selectedRows(page.characterView()), QList<int>{1});
    QTest::mouseClick(page.playButton(), Qt::LeftButton);
    EXPECT_EQ(play.count(), 1);
    // Hero1 is row 1, the clicked one; Hero0 would mean that the initial selection was used.
    EXPECT_EQ(rig.launcher.currentCharName(), "Hero1");
    EXPECT_EQ(rig.launcher.stage(), eLaunchEnteringZone);
}

TEST_F(LauncherPagesTest, CharacterPageWithoutCharacterPlaysNothing)
{
    CharacterSelectionWidget page(&rig.launcher);
    QSignalSpy play(&page, &CharacterSelectionWidget::playRequested);
    // The list is still empty, so the update has nothing to select and the index has to be -1.
    emit rig.launcher.characterListUpdated();
    EXPECT_EQ(rig.launcher.characters()->currentIndex(), -1);
    QTest::mouseClick(page.playButton(), Qt::LeftButton);
    page.playCharacter(QModelIndex());
    EXPECT_EQ(play.count(), 0);
}

TEST_F(LauncherPagesTest, BackButtonReturnsToServerSelection)
{
    CharacterSelectionWidget page(&rig.launcher);
    ASSERT_TRUE(rig.walkToCharacterSelection());
    QTest::mouseClick(page.backButton(), Qt::LeftButton);
    // Unlike logout, whose stage is checked right after the click, going back is given time to
    // reach its stage.
    EXPECT_TRUE(rig.runToStage(eLaunchSelectServer));
}
