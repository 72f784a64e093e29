/*
 * Checks the zone viewer's scene from both ends: keys, wheel and drags sent to the viewport with
 * their effect on player, camera and game flags, and the texts, tags and log laid over the view.
 * Input acts on the player once a zone is loaded and the player is in it, so the tests of its
 * effects load the first zone before anything else. Overlay content is rebuilt by update(), called
 * after changing state and before reading it back. Two tests need no window and call static layout
 * functions of the scene with plain numbers.
 */
#include "ui/zone/ZoneScene.h"
#include "UiTestSupport.h"
#include "ZoneAssets.h"
#include "ZoneViewerRig.h"
#include "core/catalogue/SpawnInfo.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/zone/Zone.h"
#include "tests/support/WaitUntil.h"
#include "ui/scene/SceneViewport.h"
#include "ui/zone/ZoneViewerWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

void sendKey(QWidget *w, QEvent::Type type, int key, Qt::KeyboardModifiers mods, bool repeat)
{
    // Built by hand to set the auto-repeat flag and the modifiers freely. sendEvent() delivers at
    // once, so the effect can be checked on the next line.
    QKeyEvent e(type, key, mods, QString(), repeat);
    QApplication::sendEvent(w, &e);
}

void sendWheel(QWidget *w, int delta)
{
    const QPointF pos(100, 100);
    // delta is the vertical angle in eighths of a degree; one notch of a common wheel is 120.
    QWheelEvent e(pos, w->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

void sendMove(QWidget *w, const QPoint &pos, Qt::MouseButtons buttons)
{
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class ZoneSceneTest : public ZoneViewerRig
{
protected:
    QWidget *viewport() const { return m_window->viewport(); }
};

TEST_F(ZoneSceneTest, HeldMovementKeyActsOnceAndStopsOnTheRealRelease)
{
    ASSERT_TRUE(loadZone(0));
    struct Case
    {
        Qt::Key key;
        std::function<int(CharacterActor *)> movement;
        int value;
    };
    const auto straight = [](CharacterActor *p) { return p->movementStraight(); };
    const auto sideways = [](CharacterActor *p) { return p->movementSideways(); };
    const Case cases[] = {{Qt::Key_W, straight, 1},
                          {Qt::Key_S, straight, -1},
                          {Qt::Key_A, sideways, 1},
                          {Qt::Key_D, sideways, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        QTest::keyPress(viewport(), c.key);
        EXPECT_EQ(c.movement(player()), c.value);
        // While a key is held, some platforms send pairs of release and press marked as repeats.
        // The movement must survive such a release and end only with the unmarked one below.
        for (int i = 0; i < 5; i++) {
            sendKey(viewport(), QEvent::KeyRelease, c.key, Qt::NoModifier, true);
            EXPECT_EQ(c.movement(player()), c.value);
            sendKey(viewport(), QEvent::KeyPress, c.key, Qt::NoModifier, true);
        }
        QTest::keyRelease(viewport(), c.key);
        EXPECT_EQ(c.movement(player()), 0);
    }
}

TEST_F(ZoneSceneTest, ShiftTogglesWalkingWithEveryKeyPressed)
{
    ASSERT_TRUE(loadZone(0));
    // The start state is read, not assumed. Shift flips it, the repeat leaves it, Q pressed under
    // Shift flips it back, and Q without Shift leaves it alone.
    const bool walking = player()->isWalking();
    sendKey(viewport(), QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, false);
    EXPECT_EQ(player()->isWalking(), !walking);
    // A held Shift toggles only once.
    sendKey(viewport(), QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, true);
    EXPECT_EQ(player()->isWalking(), !walking);
    sendKey(viewport(), QEvent::KeyPress, Qt::Key_Q, Qt::ShiftModifier, false);
    EXPECT_EQ(player()->isWalking(), walking);
    sendKey(viewport(), QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, false);
    EXPECT_EQ(player()->isWalking(), walking);
}

TEST_F(ZoneSceneTest, FlagKeys)
{
    ASSERT_TRUE(loadZone(0));
    const bool gravity = m_game.hasFlag(PlayerGravity);
    QTest::keyClick(viewport(), Qt::Key_G);
    EXPECT_EQ(m_game.hasFlag(PlayerGravity), !gravity);
    QTest::keyClick(viewport(), Qt::Key_G);
    EXPECT_EQ(m_game.hasFlag(PlayerGravity), gravity);

    QTest::keyClick(viewport(), Qt::Key_F9);
    EXPECT_TRUE(m_game.hasFlag(FrustumIsFrozen));
    QTest::keyClick(viewport(), Qt::Key_F9);
    EXPECT_FALSE(m_game.hasFlag(FrustumIsFrozen));

    // One-frame requests last until the next drawn frame.
    QTest::keyPress(viewport(), Qt::Key_F10);
    QTest::keyPress(viewport(), Qt::Key_F11);
    QTest::keyPress(viewport(), Qt::Key_F12);
    EXPECT_TRUE(m_game.hasFlag(DumpVisibleCharacters | FrameRequest2 | FrameRequest3));
    frame();
    EXPECT_EQ(m_game.flags() & (DumpVisibleCharacters | FrameRequest2 | FrameRequest3), 0u);
}

TEST_F(ZoneSceneTest, SpaceAndEJumpAndLeaveTheFrustumAlone)
{
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_E}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        // Loaded anew for each key, so that the second jump does not start from wherever the first
        // one left the player.
        ASSERT_TRUE(loadZone(0));
        const float start = player()->location().z;
        QTest::keyClick(viewport(), key);
        // The highest point seen: on a loaded machine one frame may span most of the jump.
        float highest = start;
        EXPECT_TRUE(waitUntil([&] {
            frame();
            highest = std::max(highest, player()->location().z);
            return highest > start + 0.5f;
        })) << "from "
            << start << " to " << highest;
        EXPECT_FALSE(m_game.hasFlag(FrustumIsFrozen));
    }
}

TEST_F(ZoneSceneTest, RightDragTurnsAndPitchesWithinLimits)
{
    ASSERT_TRUE(loadZone(0));
    Camera *camera = zone()->camera();
    player()->setHeading(30.0f);
    camera->setLookPitch(0.0f);
    const QPoint press(400, 300);
    QTest::mousePress(viewport(), Qt::RightButton, Qt::NoModifier, press);
    EXPECT_TRUE(scene()->isDragging());

    struct Case
    {
        QPoint to;
        float heading;
        float pitch;
    };
    // The angles follow the distance from the press point at one degree a pixel, and pitch stops
    // at 85 either way. Moving to 350, 280 is 50 left and 20 up: heading 30 + 50 = 80, pitch 20.
    // To 500, 599 it is 100 right and 299 down: heading 30 - 100 = -70, pitch held at -85. The way
    // back to the press point gives the starting angles, which a sum of clipped steps would not.
    const Case cases[] = {{QPoint(400, 100), 30.0f, 85.0f},
                          {QPoint(350, 280), 80.0f, 20.0f},
                          {QPoint(500, 599), -70.0f, -85.0f},
                          {press, 30.0f, 0.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("to %1, %2").arg(c.to.x()).arg(c.to.y()).toStdString());
        sendMove(viewport(), c.to, Qt::RightButton);
        EXPECT_FLOAT_EQ(player()->heading(), c.heading);
        EXPECT_FLOAT_EQ(camera->lookPitch(), c.pitch);
    }

    QTest::mouseRelease(viewport(), Qt::RightButton, Qt::NoModifier, press);
    EXPECT_FALSE(scene()->isDragging());
    // With no button held a move must not steer; a drag still going would pitch from here to the
    // limit.
    sendMove(viewport(), QPoint(0, 0), Qt::NoButton);
    EXPECT_FLOAT_EQ(camera->lookPitch(), 0.0f);

    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_FALSE(scene()->isDragging());
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, press);
}

TEST_F(ZoneSceneTest, WheelShortensTheCameraDistanceDownToZero)
{
    ASSERT_TRUE(loadZone(0));
    Camera *camera = zone()->camera();
    struct Case
    {
        float from;
        int delta;
        float to;
    };
    // A notch of 120 brings the camera 1.2 closer, 0.01 for each unit: 5.0 - 1.2 = 3.8. From 0.5
    // that would give -0.7, which stops at 0, and turning back by 240 adds 2.4 to 1.0.
    const Case cases[] = {{5.0f, 120, 3.8f}, {0.5f, 120, 0.0f}, {1.0f, -240, 3.4f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.delta);
        camera->setCameraDistance(c.from);
        sendWheel(viewport(), c.delta);
        EXPECT_NEAR(camera->cameraDistance(), c.to, 1e-5f);
    }
}

TEST_F(ZoneSceneTest, InputWithoutPlayerInZoneLeavesThePlayerAlone)
{
    ASSERT_FALSE(player()->isInZone());
    Camera *camera = zone()->camera();
    camera->setCameraDistance(2.0f);
    QTest::keyPress(viewport(), Qt::Key_W);
    EXPECT_EQ(player()->movementStraight(), 0);
    QTest::mousePress(viewport(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(scene()->isDragging());
    // In a zone this notch would cut the distance to 0.8.
    sendWheel(viewport(), 120);
    EXPECT_FLOAT_EQ(camera->cameraDistance(), 2.0f);
}

TEST_F(ZoneSceneTest, LocationTextLines)
{
    ASSERT_TRUE(loadZone(0));
    const QString trigger = QString("Sound Trigger %1 (%2-%3)")
                                .arg(ZoneAssets::TRIGGER_ID)
                                .arg(ZoneAssets::SOUND_ID1)
                                .arg(ZoneAssets::SOUND_ID2);
    for (bool sounds : {false, true}) {
        SCOPED_TRACE(sounds);
        m_game.setFlag(ShowSoundTriggers, sounds);
        // The offset from the safe point gives the readout fractions to show and keeps the player
        // within the trigger's range of 20, so the flag alone decides whether its line appears.
        player()->move(ZoneAssets::zone(0).safePosition + vec3(1.25f, -2.5f, 0), 90.0f);
        scene()->update();
        const QStringList lines = scene()->locText().split("\n");
        ASSERT_GE(lines.size(), 2);
        const vec3 &loc = player()->location();
        EXPECT_EQ(lines[0], QString("%1 %2 %3 @ 90.00")
                                .arg(double(loc.x), 0, 'f', 2)
                                .arg(double(loc.y), 0, 'f', 2)
                                .arg(double(loc.z), 0, 'f', 2));
        EXPECT_TRUE(lines[1].startsWith("Current region: ")) << lines[1].toStdString();
        EXPECT_EQ(lines.contains(trigger), sounds);

        // Top right, in the bold location font.
        bool found = false;
        for (const TextElement &element : scene()->textElements()) {
            if (element.text != scene()->locText())
                continue;
            found = true;
            EXPECT_TRUE(element.font.bold());
            EXPECT_EQ(element.font.pointSize(), 16);
            EXPECT_NEAR(element.rect.right(), WIDTH - 10.0, 1.0);
            EXPECT_EQ(element.rect.top(), 5.0);
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(ZoneSceneTest, TheHeadingReadoutStaysWithinACircle)
{
    ASSERT_TRUE(loadZone(0));
    // Turning on and on adds up whole turns; the readout shows where the player faces.
    const struct
    {
        float heading;
        const char *shown;
    } cases[] = {{-1980.0f, "@ 180.00"}, {-90.0f, "@ 270.00"}, {720.0f, "@ 0.00"},
                 {725.5f, "@ 5.50"},     {719.999f, "@ 0.00"}, {-0.001f, "@ 0.00"}};
    // Whole turns are taken off: -1980 + 6 * 360 = 180 and 725.5 - 2 * 360 = 5.5. The last two
    // cases come to 359.999, which two decimals round to 360.00, so the wrap has to hold after
    // rounding too and show 0.00.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.heading);
        player()->move(ZoneAssets::zone(0).safePosition, c.heading);
        scene()->update();
        EXPECT_TRUE(scene()->locText().split("\n").value(0).endsWith(c.shown))
            << scene()->locText().toStdString();
    }
}

TEST(ZoneSceneLogLayout, NewestLinesThatFitInTheLowerHalf)
{
    struct Case
    {
        const char *name;
        int lines;
        int height;
        int viewport;
        int kept;
    };
    const Case cases[] = {
        {"40 lines of 15 on 600", 40, 15, 600, 14},
        {"fewer lines than room", 3, 15, 600, 3},
        {"one line exactly the room", 1, 280, 600, 1},
        {"one line too tall", 2, 281, 600, 0},
        {"no lines", 0, 15, 600, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A line of 280 is kept and lines of 281 are dropped, so on a height of 600 the room is
        // the lower half of 300 less 20 for margins. A line that does not fit is left out whole.
        EXPECT_EQ(ZoneScene::fittingLogLines(QVector<int>(c.lines, c.height), c.viewport), c.kept);
    }
}

TEST_F(ZoneSceneTest, LogLinesShowTheNewestOldestFirst)
{
    // Far more lines than the lower half has room for, so that the older ones must be dropped. No
    // zone is loaded: the log shows without one.
    for (int i = 0; i < 200; i++)
        m_log.writeLine(QString("line %1").arg(i));
    scene()->update();
    const TextElement *log = nullptr;
    for (const TextElement &element : scene()->textElements()) {
        if (element.text.startsWith("line"))
            log = &element;
    }
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->rect.topLeft(), QPointF(10.0, HEIGHT / 2 + 10.0));
    EXPECT_EQ(log->font.pointSize(), 12);
    QStringList lines = log->text.split("\n");
    // Each line ends in a newline, the last one too, so the split leaves an empty string at the
    // end that is no line.
    ASSERT_EQ(lines.takeLast(), QString());
    ASSERT_GT(lines.size(), 1);
    ASSERT_LT(lines.size(), 200);
    for (int i = 0; i < lines.size(); i++)
        EXPECT_EQ(lines[i], QString("line %1").arg(200 - lines.size() + i));
    // The lines fill the lower half but leave the margin.
    EXPECT_LE(log->rect.bottom(), HEIGHT);
}

TEST(ZoneSceneTags, SizeVisibilityAndPosition)
{
    const vec3 eye(0, 0, 0);
    // The camera sits at the origin and looks along y with z up, so x points right on the screen
    // and a point ahead on the y axis falls on the middle of 800 by 600, at 400, 300.
    const matrix4 camera = matrix4::lookAt(eye, vec3(0, 1, 0), vec3(0, 0, 1));
    const matrix4 projection = matrix4::perspective(45.0f, 800.0f / 600.0f, 1.0f, 1000.0f);
    struct Case
    {
        const char *name;
        vec3 p;
        bool shown;
        float size;
    };
    // The size is 100 divided by the square root of the distance: 100 units give 10, and 160 give
    // about 7.9, which is under the least size shown. The far plane at 1000 has no part in that. A
    // point behind the camera or at the eye itself, where the distance is 0, gets no tag.
    const Case cases[] = {
        {"100 units ahead", vec3(0, 100, 0), true, 10.0f},
        {"160 units ahead is too small", vec3(0, 160, 0), false, 0.0f},
        {"behind the camera", vec3(0, -100, 0), false, 0.0f},
        {"at the eye", eye, false, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CharacterTag tag;
        ASSERT_EQ(ZoneScene::makeTag("Bob", c.p, eye, camera, projection, 800, 600, tag), c.shown);
        if (!c.shown)
            continue;
        EXPECT_EQ(tag.text, "Bob");
        EXPECT_NEAR(tag.size, c.size, 1e-4f);
        EXPECT_NEAR(tag.x, 400.0, 1e-3);
        EXPECT_NEAR(tag.y, 300.0, 1e-3);
    }

    // Beyond the far plane, though big enough.
    const matrix4 nearFar = matrix4::perspective(45.0f, 1.0f, 1.0f, 50.0f);
    CharacterTag tag;
    // At 60 units the size would be about 12.9, so the far plane at 50 is the sole reason to
    // refuse it.
    EXPECT_FALSE(ZoneScene::makeTag("Bob", vec3(0, 60, 0), eye, camera, nearFar, 800, 600, tag));

    // Up and to the right on the screen is up and right in pixels from the top left.
    ASSERT_TRUE(
        ZoneScene::makeTag("Bob", vec3(10, 100, 10), eye, camera, projection, 800, 600, tag));
    EXPECT_GT(tag.x, 400.0);
    EXPECT_LT(tag.y, 300.0);
}

TEST_F(ZoneSceneTest, NearCharactersGetBlueTagsCentredOnTheirPosition)
{
    ASSERT_TRUE(loadZone(0));
    SpawnInfo guard;
    guard.name = "Guard";
    guard.spawnID = 50;
    guard.spawnType = 1;
    guard.race = 1;
    // Straight ahead of the player, who looks along x.
    guard.state.position = ZoneAssets::zone(0).safePosition + vec3(30, 0, 0);
    const CharacterActor *guardActor = zone()->actors()->createActor(guard);
    // Heading 0 faces along x, where the guard stands. With the camera 10 behind the player and
    // the guard 30 ahead, the eye is about 40 away from the tag.
    player()->setHeading(0.0f);
    zone()->camera()->setLookPitch(0.0f);
    zone()->camera()->setCameraDistance(10.0f);
    // A frame is drawn before update(), as a name appears only over a body that is drawn.
    ASSERT_TRUE(waitForDrawnFrame());
    scene()->update();

    const CharacterTag *tag = nullptr;
    for (const CharacterTag &t : scene()->tags()) {
        if (t.text == "Guard")
            tag = &t;
    }
    ASSERT_NE(tag, nullptr);
    // About 40 units from the eye, near the middle of the view; the guard may have settled on
    // the ground meanwhile, so the size is judged at its distance now.
    const float distance =
        std::sqrt((guardActor->tagPos() - zone()->camera()->frustum().eye()).lengthSquared());
    EXPECT_NEAR(distance, 40.0f, 10.0f);
    // At 40 units this comes to about 15.8 points.
    EXPECT_NEAR(tag->size, 100.0f / std::sqrt(distance), 0.05f);
    EXPECT_NEAR(tag->x, WIDTH / 2.0, 5.0);
    EXPECT_LT(tag->y, HEIGHT / 2.0);
    bool found = false;
    for (const TextElement &element : scene()->textElements()) {
        if (element.text != tag->text)
            continue;
        found = true;
        EXPECT_EQ(element.color, Qt::blue);
        EXPECT_TRUE(element.font.bold());
        EXPECT_FLOAT_EQ(float(element.font.pointSizeF()), tag->size);
        EXPECT_NEAR(element.rect.center().x(), tag->x, 0.5);
        EXPECT_NEAR(element.rect.center().y(), tag->y, 0.5);
    }
    EXPECT_TRUE(found);
}

TEST_F(ZoneSceneTest, NamesFloatOnlyOverBodiesThatAreDrawn)
{
    ASSERT_TRUE(loadZone(0));
    const vec3 ahead = ZoneAssets::zone(0).safePosition + vec3(30, 0, 0);
    SpawnInfo guard;
    guard.name = "Guard";
    guard.spawnID = 50;
    guard.spawnType = 1;
    guard.race = 1;
    guard.state.position = ahead;
    CharacterActor *guardActor = zone()->actors()->createActor(guard);
    // A race whose model no pack holds: simulated, never drawn.
    SpawnInfo ghost = guard;
    // Copied from the guard and set 2 units to its side, so the ghost is as much in view and its
    // race is the difference that matters.
    ghost.name = "Ghost";
    ghost.spawnID = 51;
    ghost.race = 13;
    ghost.state.position = ahead + vec3(0, 2, 0);
    zone()->actors()->createActor(ghost);
    player()->setHeading(0.0f);
    zone()->camera()->setLookPitch(-10.0f);
    zone()->camera()->setCameraDistance(10.0f);

    const auto tagged = [this] {
        QStringList names;
        for (const CharacterTag &tag : scene()->tags())
            names << tag.text;
        // Sorted, so that the comparisons do not hang on the order in which the scene lists its
        // tags.
        names.sort();
        return names;
    };
    // Models upload over several frames. Until nothing is pending, a guard without a name could
    // not be told from the ghost, who never gets one.
    ASSERT_TRUE(waitUntil([&] {
        m_window->viewport()->renderNow();
        return scene()->pendingContent().isEmpty();
    }));
    scene()->update();
    EXPECT_EQ(tagged(), QStringList({"Guard", "Player"}));

    // A corpse keeps its body and its name.
    guardActor->handleAppearance(CharacterActor::DeathEvent, 0);
    // The corpse is drawn once before the tags are rebuilt, so that both checks speak of the actor
    // after its death.
    m_window->viewport()->renderNow();
    scene()->update();
    EXPECT_TRUE(zone()->actors()->isDrawn(guardActor));
    EXPECT_EQ(tagged(), QStringList({"Guard", "Player"}));

    // In first person the player's own body is not drawn, nor its name.
    zone()->camera()->setCameraDistance(0.0f);
    scene()->update();
    EXPECT_FALSE(zone()->actors()->isDrawn(player()));
    EXPECT_EQ(tagged(), QStringList({"Guard"}));

    // With characters hidden even the guard, who was tagged a moment ago, loses his name.
    m_game.setFlag(ShowCharacters, false);
    scene()->update();
    EXPECT_TRUE(scene()->tags().isEmpty());
}

} // namespace
