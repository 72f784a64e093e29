/*
 * Runs the online client's zone window over the demo world and compares what the player sees with
 * what the test server does. SetUp walks the rig through login and character selection, shows the
 * window with a GL context while the zone loads, and then turns animation off, so tests update or
 * render the scene themselves before reading it. The tests cover hit points, fights, corpses and
 * chat, and then the ways out by Camp and Quit, the latter inside the real event loop.
 */
#include "ClientRig.h"
#include "DebugCapture.h"
#include "UiTestSupport.h"

#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/client/GameClient.h"
#include "game/zone/Zone.h"
#include "tests/support/WaitUntil.h"
#include "tools/demo-world/DemoWorld.h"
#include "tools/testserver/TestOpcode.h"
#include "ui/launcher/CharacterSelectionWidget.h"
#include "ui/launcher/LauncherWindow.h"
#include "ui/scene/SceneViewport.h"
#include "ui/scene/TextElement.h"
#include "ui/zone/ZoneScene.h"
#include "ui/zone/ZoneViewerWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QtMath>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

TestServerConfig demoConfig(const QStringList &withheld = {})
{
    TestServerConfig config = TestServerConfig::defaults(1);
    config.demoWorld = true;
    // Names the messages the server is to hold back; the list is empty unless a fixture passes
    // one.
    config.withheld = withheld;
    return config;
}

// Looks through the File menu for an entry with exactly this text, ampersand included, and returns
// null if there is none, so callers check the result before triggering it.
QAction *fileAction(QMainWindow *window, const QString &text)
{
    for (QAction *menu : window->menuBar()->actions()) {
        if (menu->text() != "&File" || !menu->menu())
            continue;
        for (QAction *action : menu->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

// The zone window of the online client over the demo world, with the first test character
// just let into the valley by the test server.
class OnlineViewTest : public testing::Test
{
protected:
    explicit OnlineViewTest(const QStringList &withheld = {}) : rig(demoConfig(withheld)) {}

    void SetUp() override
    {
        // The demo world's files go into the rig's asset directory before the walk, since the
        // client loads the zone from there.
        DemoWorld demo(rig.assets.path());
        ASSERT_TRUE(demo.write()) << demo.error().toStdString();
        window = std::make_unique<ZoneViewerWindow>(rig.game.get());
        launcherWindow = std::make_unique<LauncherWindow>(rig.game.get());
        ASSERT_TRUE(rig.walkToCharacterSelection());
        rig.launcher.characters()->setCurrentIndex(0);
        rig.launcher.enterWorld();
        // The walk stops while the zone is loading, so that the view is exposed and has its GL
        // context before the zone is entered.
        ASSERT_TRUE(rig.runToStage(eLaunchLoadingZone));
        const QString why = showWithGL(window.get(), window->viewport());
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        ASSERT_TRUE(rig.runToStage(eLaunchEnteredZone));
        // The tests paint when they look; thousands of protocol steps need no frames.
        window->viewport()->setAnimation(false);
    }

    Zone *zone() const { return rig.game->zone(); }
    ZoneScene *scene() const { return window->scene(); }
    QString me() const { return rig.config.characters[0].name; }

    QString playerLine() const
    {
        // With animation off, the text is brought up to date by hand before it is read.
        scene()->update();
        return scene()->locText().split('\n').value(0);
    }

    // The log as the view shows it.
    QString shownLog() const
    {
        scene()->update();
        // The log is recognised by the newline at its end, and the first such element is taken.
        // With none, the result is an empty string.
        for (const TextElement &element : scene()->textElements()) {
            if (element.text.endsWith('\n'))
                return element.text;
        }
        return QString();
    }

    // Return in the view must move the focus to the chat line, and Return there must send the
    // text. True means that the line was emptied and the focus went back to the view, not that the
    // server has answered.
    bool say(const QString &text)
    {
        QTest::keyClick(window->viewport(), Qt::Key_Return);
        if (window->focusWidget() != window->chatLine())
            return false;
        QTest::keyClicks(window->chatLine(), text);
        QTest::keyClick(window->chatLine(), Qt::Key_Return);
        return window->chatLine()->text().isEmpty() && window->focusWidget() == window->viewport();
    }

    // Turns the player's view to the actor: the NPCs walk a circle round the player, and one
    // that dies beside or behind the view is rightly not drawn.
    void face(const CharacterActor *actor)
    {
        CharacterActor *player = zone()->actors()->player();
        const vec3 to = actor->currentState().position - player->currentState().position;
        // The heading is in degrees from the x axis towards the y axis: an actor straight along y,
        // with an offset of (0, 5), gives 90.
        player->setHeading(float(qRadiansToDegrees(std::atan2(to.y, to.x))));
    }

    // Blows until someone dies, then the step that raises the dead.
    void fightToDeathAndRise()
    {
        // corpse() is negative while nobody is dead and otherwise the index of the dead NPC.
        while (rig.zone.corpse() < 0)
            rig.zone.stepFight();
        rig.zone.stepFight();
    }

    ClientRig rig;
    std::unique_ptr<ZoneViewerWindow> window;
    std::unique_ptr<LauncherWindow> launcherWindow;
};

// The same with a server that never says what the player's hit points are.
class OnlineViewWithoutHitPointsTest : public OnlineViewTest
{
protected:
    OnlineViewWithoutHitPointsTest() : OnlineViewTest({"HPUpdate"}) {}
};

} // namespace

TEST_F(OnlineViewTest, ThePlayerSeesTheHitPointsTheServerSends)
{
    const int full = ZoneServer::PLAYER_BASE_HIT_POINTS +
                     ZoneServer::PLAYER_HIT_POINTS_PER_LEVEL * rig.config.characters[0].level;
    // Both %2 markers are filled by the same argument, so current and full hit points must be
    // equal: a full value of 100 would read 100/100.
    EXPECT_TRUE(rig.runUntil(
        [&] { return playerLine() == QString("%1 (HP: %2/%2)").arg(me()).arg(full); }, 200))
        << playerLine().toStdString();
}

TEST_F(OnlineViewWithoutHitPointsTest, UnknownHitPointsShowAsADash)
{
    // The steps give an update time to arrive. A dash seen right after entering could just mean
    // that none had come yet.
    for (int i = 0; i < 50; i++)
        rig.step();
    EXPECT_EQ(playerLine(), QString::fromUtf8("%1 (HP: \u2013)").arg(me()));
}

TEST_F(OnlineViewTest, FightsReadAsSentencesOnScreenAndStayRawInTheDebugOutput)
{
    DebugCapture debug;
    const TestSpawn first = rig.zone.npcs()[0];
    const TestSpawn second = rig.zone.npcs()[1];
    rig.zone.stepFight();
    // The NPCs read alike on screen, so this line cannot tell who hit whom; the spawn IDs in the
    // debug message can.
    ASSERT_TRUE(rig.runUntil([&] { return rig.logged("Test npc hits Test npc for 10 points"); }));
    EXPECT_TRUE(DebugCapture::messages().contains(
        QString::asprintf("Damage: 0x%x -> 0x%x: 10 hp", first.spawnID, second.spawnID)));
    EXPECT_TRUE(shownLog().contains("Test npc hits Test npc for 10 points\n"));
    EXPECT_FALSE(shownLog().contains("0x"));

    while (rig.zone.corpse() < 0)
        rig.zone.stepFight();
    ASSERT_TRUE(rig.runUntil([&] { return rig.logged("Test npc has been slain by Test npc"); }));
    EXPECT_TRUE(shownLog().contains("Test npc has been slain by Test npc\n"));
    const unsigned dead = rig.zone.npcs()[rig.zone.corpse()].spawnID;
    // The three NPCs fight in a ring, each hit by the one before it. Adding 2 modulo 3 steps back
    // by one: corpse 0 was killed by 2, and corpse 1 by 0.
    const unsigned killer = rig.zone.npcs()[(rig.zone.corpse() + 2) % 3].spawnID;
    EXPECT_TRUE(DebugCapture::messages().contains(
        QString::asprintf("Death: 0x%x -> 0x%x: 10 hp", killer, dead)));
    EXPECT_EQ(zone()->actors()->findActor(dead)->currentHP(), 0);
}

TEST_F(OnlineViewTest, ACorpseKeepsItsBodyUntilTheRisenSpawnTakesItsPlace)
{
    ZoneActors *actors = zone()->actors();
    // The player and the NPCs.
    const int spawns = 1 + rig.config.npcCount;
    ASSERT_EQ(actors->actors().size(), spawns);
    while (rig.zone.corpse() < 0)
        rig.zone.stepFight();
    const unsigned dead = rig.zone.npcs()[rig.zone.corpse()].spawnID;
    // The spawn ID is looked up again on each poll instead of keeping a pointer, so the check does
    // not depend on the zone keeping the same actor object.
    ASSERT_TRUE(rig.runUntil([&] {
        const CharacterActor *corpse = actors->findActor(dead);
        return corpse && corpse->isCorpse();
    }));
    face(actors->findActor(dead));
    // Nothing else paints while animation is off, so each poll renders a frame until the body has
    // been drawn.
    ASSERT_TRUE(waitUntil([&] {
        window->viewport()->renderNow();
        return actors->isDrawn(actors->findActor(dead));
    }));

    rig.zone.stepFight();
    // The risen spawn has the ID of the dead one, so the same lookup must now find a living actor,
    // and the count must not have grown.
    ASSERT_TRUE(rig.runUntil([&] { return !actors->findActor(dead)->isCorpse(); }));
    EXPECT_EQ(actors->actors().size(), spawns);

    // Round after round the zone holds its spawns and no more, and each name has its body.
    for (int round = 0; round < 3; round++)
        fightToDeathAndRise();
    // Lets what the server sent in the last round reach the client before the actors are counted.
    for (int i = 0; i < 20; i++)
        rig.step();
    EXPECT_EQ(actors->actors().size(), spawns);
    window->viewport()->renderNow();
    scene()->update();
    int drawn = 0;
    for (const CharacterActor *actor : actors->visibleActors())
        drawn += actors->isDrawn(actor) ? 1 : 0;
    // There may be fewer tags than bodies, but not more: a surplus would be a name without a body.
    EXPECT_LE(scene()->tags().size(), drawn);
}

TEST_F(OnlineViewTest, ChatIsTypedBelowTheViewAndReadsAsSpoken)
{
    DebugCapture debug;
    ASSERT_TRUE(say("hello there"));
    ASSERT_TRUE(rig.runUntil([&] { return rig.logged("You say, 'hello there'"); }, 200));
    EXPECT_TRUE(shownLog().contains("You say, 'hello there'\n"));
    // The debug output keeps the raw form, with the speaker and an empty target.
    EXPECT_TRUE(DebugCapture::messages().contains(QString("['%1' -> ''] hello there").arg(me())));

    ASSERT_TRUE(say("hail, test_npc01"));
    const QString answer = QString("Test npc says, 'Well met, %1. I have %2 hit points left.'")
                               .arg(me())
                               .arg(ZoneServer::NPC_HIT_POINTS);
    EXPECT_TRUE(rig.runUntil([&] { return rig.logged(answer); }, 200));
}

TEST_F(OnlineViewTest, CampGoesBackToTheCharacterPage)
{
    QAction *camp = fileAction(window.get(), "&Camp");
    ASSERT_NE(camp, nullptr);
    camp->trigger();
    EXPECT_EQ(rig.launcher.stage(), eLaunchCamping);
    // Goes 100 ms past the camp delay, so that the wait is surely over.
    rig.advance(GameClient::CAMP_DELAY + 100);
    ASSERT_TRUE(rig.runToStage(eLaunchSelectCharacter));
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(launcherWindow->isVisible());
    EXPECT_EQ(launcherWindow->pages()->currentWidget(), launcherWindow->characterPage());
}

// File › Quit, with the program's own event loop driven on protocol time until it ends;
// lastClosed runs when the last window has closed.
static void quitThroughTheEventLoop(ClientRig &rig, ZoneViewerWindow *window,
                                    const std::function<void()> &lastClosed)
{
    QAction *quit = fileAction(window, "&Quit");
    ASSERT_NE(quit, nullptr);
    QVector<LaunchStage> seen;
    QTimer driver;
    int ticks = 0;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // The first tick triggers Quit from inside the running loop and notes the stage straight
        // after. Later ticks advance protocol time by 500 ms each. Ticks 2 to 400 make 399
        // advances, about 200 s, before the loop is given up with exit code 1.
        if (ticks++ == 0) {
            quit->trigger();
            seen.append(rig.launcher.stage());
        } else if (ticks > 400) {
            QCoreApplication::exit(1);
        } else {
            rig.advance(500);
        }
    });
    const QMetaObject::Connection closed =
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, lastClosed);
    driver.start(0);
    EXPECT_EQ(QApplication::exec(), 0)
        << "still " << Launcher::stageName(rig.launcher.stage()).toStdString();
    driver.stop();
    // The application object outlives this function. Left connected, the callback would run again
    // when a later test closes its last window, with references to objects that are gone.
    QObject::disconnect(closed);
    // Quit must have started camping at once instead of ending the program; the leaving stage and
    // the single logout at the server show that the camp was then completed.
    EXPECT_EQ(seen, QVector<LaunchStage>({eLaunchCamping}));
    EXPECT_TRUE(rig.stages.contains(eLaunchLeavingZone));
    EXPECT_EQ(rig.zone.count(eOpLogout), 1);
}

TEST_F(OnlineViewTest, QuitCampsThenEndsTheProgram)
{
    quitThroughTheEventLoop(rig, window.get(), [] {});
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(launcherWindow->isVisible());
}

// A window shown after the last one closed drops the quit Qt posts then, as the launcher's
// window may show itself for a stage that was already on its way; the program ends all the
// same.
TEST_F(OnlineViewTest, QuitEndsTheProgramThoughAWindowShowsAfterTheLastClosed)
{
    QWidget passing;
    // Queued now, so it runs before the quit Qt posts next.
    quitThroughTheEventLoop(rig, window.get(), [&] {
        QMetaObject::invokeMethod(
            &passing,
            [&] {
                passing.show();
                passing.hide();
            },
            Qt::QueuedConnection);
    });
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(launcherWindow->isVisible());
}
