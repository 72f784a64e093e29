/*
 * Checks the zone viewer window in its two forms: the viewer, built on a game without a launcher,
 * and the client, built on a game with one. The viewer tests take their window, game and test
 * zones from ZoneViewerRig; the client tests share only a game and build their own windows, since
 * when the window shows is part of what they check. Menus are found by their texts and triggered
 * like a user's choice, and modal dialogs are answered by a callback set up before the call that
 * opens them. Results are read from the game's flags, the scene, the zone and painted frames.
 */
#include "ui/zone/ZoneViewerWindow.h"
#include "ModalAnswer.h"
#include "UiTestSupport.h"
#include "ZoneAssets.h"
#include "ZoneViewerRig.h"
#include "core/model/ZoneList.h"
#include "game/actors/CharacterActor.h"
#include "game/camera/Camera.h"
#include "game/zone/Zone.h"
#include "network/launcher/Launcher.h"
#include "tests/support/WaitUntil.h"
#include "ui/scene/SceneViewport.h"
#include "ui/zone/GotoZoneDialog.h"
#include "ui/zone/ZoneKeys.h"
#include "ui/zone/ZoneScene.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The title must match exactly, mnemonic included: "&File" finds the menu, "File" gives null.
// Callers assert on the result before they use it.
QMenu *findMenu(QMainWindow *window, const QString &title)
{
    for (QAction *action : window->menuBar()->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// Gives null both for a missing menu and for a missing entry. Only the menu's direct entries are
// searched, and the text must include its ampersand, as in "&Go to...".
QAction *findAction(QMainWindow *window, const QString &menu, const QString &text)
{
    QMenu *m = findMenu(window, menu);
    if (!m)
        return nullptr;
    for (QAction *action : m->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Writes separators as "-", so one list comparison covers the texts, their order and the grouping.
QStringList entries(QMenu *menu)
{
    QStringList list;
    for (QAction *action : menu->actions())
        list << (action->isSeparator() ? QString("-") : action->text());
    return list;
}

class ZoneViewerWindowTest : public ZoneViewerRig
{};

TEST_F(ZoneViewerWindowTest, FileMenu)
{
    EXPECT_EQ(m_window->windowTitle(), "Tarvane Zone Viewer");
    EXPECT_FALSE(m_window->isClient());
    EXPECT_EQ(m_window->centralWidget(), m_window->viewport());
    QMenu *file = findMenu(m_window.get(), "&File");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(entries(file), QStringList({"&Open S3D archive...", "&Clear",
                                          "Select Asset Directory...", "&Go to...", "-", "&Quit"}));
    struct Case
    {
        const char *text;
        QKeySequence shortcut;
    };
    // The standard keys differ between platforms, so the expected shortcuts are built from the
    // same QKeySequence constants instead of fixed texts. An empty QKeySequence means that the
    // entry has no shortcut.
    const Case cases[] = {{"&Open S3D archive...", QKeySequence(QKeySequence::Open)},
                          {"&Clear", QKeySequence()},
                          {"Select Asset Directory...", QKeySequence()},
                          {"&Go to...", QKeySequence(QKeySequence::Find)},
                          {"&Quit", QKeySequence(QKeySequence::Quit)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QAction *action = findAction(m_window.get(), "&File", c.text);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), c.shortcut);
        EXPECT_FALSE(action->isCheckable());
        EXPECT_TRUE(action->isEnabled());
    }
}

TEST_F(ZoneViewerWindowTest, RenderMenuChecksFollowAndSetTheGameFlags)
{
    QMenu *render = findMenu(m_window.get(), "&Render");
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(entries(render),
              QStringList({"No Lighting", "Baked Lighting", "Show Vertex Color",
                           "Show Texture Blend Factor", "Show Diffuse Factor", "-", "Show Stats",
                           "Show Terrain", "Show Objects", "Show Characters", "Show Sky",
                           "Frustum Culling of Objects", "Show Fog", "Show Sound Triggers",
                           "GPU skinning"}));
    struct Case
    {
        const char *text;
        GameFlags flag;
    };
    const Case cases[] = {{"Show Terrain", ShowTerrain},
                          {"Show Objects", ShowObjects},
                          {"Show Characters", ShowCharacters},
                          {"Show Sky", ShowSky},
                          {"Frustum Culling of Objects", CullObjects},
                          {"Show Fog", ShowFog},
                          {"Show Sound Triggers", ShowSoundTriggers},
                          {"GPU skinning", GPUSkinning}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QAction *action = findAction(m_window.get(), "&Render", c.text);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isCheckable());
        // The entry has to start out in the state of the flag, whatever the default is; nothing
        // here assumes that it is on.
        EXPECT_EQ(action->isChecked(), m_game.hasFlag(c.flag));
        const bool before = action->isChecked();
        // Two ways of changing the entry are tried. trigger() flips it as a click does, while
        // setChecked() emits toggled but not triggered, so the flag must follow the check state
        // itself. The second change also restores the flag for the next case.
        action->trigger();
        EXPECT_EQ(m_game.hasFlag(c.flag), !before);
        action->setChecked(before);
        EXPECT_EQ(m_game.hasFlag(c.flag), before);
    }

    QAction *stats = findAction(m_window.get(), "&Render", "Show Stats");
    ASSERT_NE(stats, nullptr);
    EXPECT_TRUE(stats->isCheckable());
    // The statistics switch is kept by the viewport and not as a game flag, so it is compared with
    // showStats() and tested apart from the table.
    EXPECT_EQ(stats->isChecked(), m_window->viewport()->showStats());
    stats->setChecked(!stats->isChecked());
    EXPECT_EQ(m_window->viewport()->showStats(), stats->isChecked());
}

TEST_F(ZoneViewerWindowTest, LightingChoice)
{
    struct Case
    {
        const char *text;
        int mode;
        bool enabled;
    };
    // "No Lighting" comes last because it is the mode at the start: chosen first, it would pass
    // without changing anything. The two disabled entries are checked for being disabled and then
    // skipped.
    const Case cases[] = {{"Show Vertex Color", 2, true},
                          {"Show Texture Blend Factor", 3, true},
                          {"Baked Lighting", 1, false},
                          {"Show Diffuse Factor", 4, false},
                          {"No Lighting", 0, true}};
    QAction *none = findAction(m_window.get(), "&Render", "No Lighting");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isChecked());
    EXPECT_EQ(scene()->lightingMode(), 0);

    // The menus are refreshed after a choice, "Show Stats" included.
    m_window->viewport()->setShowStats(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QAction *action = findAction(m_window.get(), "&Render", c.text);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isCheckable());
        EXPECT_EQ(action->isEnabled(), c.enabled);
        if (!c.enabled)
            continue;
        action->trigger();
        EXPECT_EQ(scene()->lightingMode(), c.mode);
        // The flag is on for the modes other than 0: choosing mode 2 turns it on, and going back
        // to mode 0 at the end turns it off.
        EXPECT_EQ(m_game.hasFlag(Lighting), c.mode != 0);
        for (QAction *other : findMenu(m_window.get(), "&Render")->actions()) {
            // The entries in an action group exclude one another, so exactly the chosen one may be
            // checked. The independent switches belong to no group and are passed over.
            if (other->actionGroup()) {
                EXPECT_EQ(other->isChecked(), other == action) << other->text().toStdString();
            }
        }
        EXPECT_TRUE(findAction(m_window.get(), "&Render", "Show Stats")->isChecked());
    }
    // The disabled modes still work through their slots.
    m_window->setDebugDiffuse();
    EXPECT_EQ(scene()->lightingMode(), 4);
    EXPECT_TRUE(findAction(m_window.get(), "&Render", "Show Diffuse Factor")->isChecked());
}

// Every key the view answers is in Help › Keys, and the README shows the same table.
TEST_F(ZoneViewerWindowTest, HelpKeysListsEveryKeyTheViewAnswers)
{
    QStringList listed;
    // One table row can name several keys: "Space, E" becomes the two entries "Space" and "E",
    // which can be compared with single key names below.
    for (const ZoneKey &key : ZoneKeys::all())
        listed += QString(key.keys).split(", ");
    ASSERT_TRUE(loadZone(0));
    QVector<int> keys = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter,  Qt::Key_Shift,
                         Qt::Key_Tab,   Qt::Key_Escape, Qt::Key_Control};
    for (int key = Qt::Key_A; key <= Qt::Key_Z; key++)
        keys.append(key);
    for (int key = Qt::Key_0; key <= Qt::Key_9; key++)
        keys.append(key);
    for (int key = Qt::Key_F1; key <= Qt::Key_F12; key++)
        keys.append(key);
    for (const int key : keys) {
        // A modifier alone has no key sequence text.
        const QString name = key == Qt::Key_Shift     ? QString("Shift")
                             : key == Qt::Key_Control ? QString("Ctrl")
                                                      : QKeySequence(key).toString();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            continue; // online they open the chat line, which is not this window's to test
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // A new QKeyEvent counts as accepted. It is set to ignored first, so that isAccepted()
        // afterwards means that the scene took the key.
        press.ignore();
        scene()->keyPressEvent(&press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        release.ignore();
        // Some keys may be answered on the press and others on the release, so both are sent and
        // either one counts. Sending the release also keeps a key from staying down while the next
        // one is tried.
        scene()->keyReleaseEvent(&release);
        // An equality test catches both errors: a key that is answered but not listed, and a key
        // that is listed but not answered.
        EXPECT_EQ(press.isAccepted() || release.isAccepted(), listed.contains(name))
            << name.toStdString();
    }

    QAction *action = findAction(m_window.get(), "&Help", "&Keys");
    ASSERT_NE(action, nullptr);
    action->trigger();
    // The box can be looked up right after trigger() because it is not modal, so the call returns
    // while the box is still open.
    auto *box = m_window->findChild<QMessageBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal()) << "the keys can be tried while the list is open";
    EXPECT_EQ(box->text(), ZoneKeys::htmlTable());
    // The mouse button is no key and is missed by the loop above, so its row is looked for in the
    // text.
    for (const char *key : {"Space, E", "F9", "G", "F10", "right mouse button"})
        EXPECT_TRUE(box->text().contains(key)) << key;
    box->close();

    // The README must contain the generated table character for character. After a change to the
    // keys, the table printed by the failure message is what goes into it.
    QFile readme(QString(TARVANE_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(readme.readAll()).contains(ZoneKeys::markdownTable()))
        << "the README's key table is not ZoneKeys::markdownTable():\n"
        << ZoneKeys::markdownTable().toStdString();
}

TEST_F(ZoneViewerWindowTest, LoadingSpawnsThePlayerAndRunsTheAnimation)
{
    // The spies exist before the load starts, since a QSignalSpy records only signals emitted
    // after it was made.
    QSignalSpy loading(scene(), &ZoneScene::loading);
    QSignalSpy loaded(scene(), &ZoneScene::loaded);
    QSignalSpy unloaded(scene(), &ZoneScene::unloaded);
    EXPECT_FALSE(m_window->viewport()->animation());
    ASSERT_TRUE(loadZone(0));
    EXPECT_EQ(loading.count(), 1);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(m_window->viewport()->animation());

    const SpawnInfo &info = player()->info();
    EXPECT_EQ(player()->name(), "Player");
    EXPECT_EQ(info.spawnType, 0u);
    EXPECT_EQ(info.raw331, 1u);
    EXPECT_EQ(info.race, 1);
    EXPECT_EQ(info.gender, 0);
    EXPECT_EQ(info.raw151, 1);
    EXPECT_FLOAT_EQ(info.walkSpeed, 0.35f);
    EXPECT_FLOAT_EQ(info.runSpeed, 0.7f);
    // Slot 7 holds 1 and the other slots hold 0, so an item that ends up in a wrong slot fails
    // twice.
    for (int slot = 0; slot < SpawnInfo::EQUIPMENT_SLOTS; slot++)
        EXPECT_EQ(info.equipment[slot], slot == 7 ? 1u : 0u) << slot;
    const vec3 safe = ZoneAssets::zone(0).safePosition;
    EXPECT_FLOAT_EQ(info.state.position.x, safe.x);
    EXPECT_FLOAT_EQ(info.state.position.y, safe.y);

    // Clearing the zone has to announce itself once and stop the animation that loading started.
    m_window->clearZone();
    EXPECT_FALSE(zone()->isLoaded());
    EXPECT_EQ(unloaded.count(), 1);
    EXPECT_FALSE(m_window->viewport()->animation());
}

TEST_F(ZoneViewerWindowTest, GoToMovesInTheZoneOrLoadsAnother)
{
    ASSERT_TRUE(loadZone(0));
    const ZoneInfo first = ZoneAssets::zone(0);
    const ZoneInfo second = ZoneAssets::zone(1);
    struct Case
    {
        const char *name;
        unsigned short zoneID;
        QString x;
        unsigned short expectedZone;
        bool moved;
    };
    // The cases build on each other and must keep their order. The first moves within zone 0, the
    // second loads zone 1, and the third chooses no zone and so expects zone 1 to be still there.
    const Case cases[] = {
        {"same zone", first.zoneID, QString::number(double(first.safePosition.x) + 5.0),
         first.zoneID, true},
        {"other zone", second.zoneID, "0", second.zoneID, false},
        {"no zone chosen", 0, "0", second.zoneID, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString startText;
        unsigned short startZone = 0;
        const vec3 before = player()->currentState().position;
        const unsigned short current = zone()->id();
        // gotoZone() does not return until its dialog is closed, so the answer is prepared
        // beforehand. The count checked after the call proves that the callback ran and that
        // startText and startZone were really filled.
        ModalAnswer<GotoZoneDialog> answer([&](GotoZoneDialog *d) {
            startText = d->xEdit()->text();
            startZone = d->destZoneID();
            // Id 0 marks the case without a choice. Index -1 clears the selection of a combo box,
            // which no valid zone id could do.
            if (c.zoneID == 0)
                d->zoneBox()->setCurrentIndex(-1);
            else
                d->setDestZoneID(c.zoneID);
            d->xEdit()->setText(c.x);
            d->yEdit()->setText(QString::number(double(first.safePosition.y)));
            d->zEdit()->setText(QString::number(double(first.safePosition.z)));
            d->accept();
        });
        // A heading other than 0 is set first, so that the 0 expected after a move within the zone
        // shows that the move resets it.
        player()->setHeading(45.0f);
        m_window->gotoZone();
        ASSERT_EQ(answer.count(), 1);
        // A move within the zone starts no load, and then this wait ends at its first check.
        ASSERT_TRUE(waitForLoad());
        EXPECT_EQ(startText, "0");
        EXPECT_EQ(startZone, current);
        EXPECT_EQ(zone()->id(), c.expectedZone);
        EXPECT_TRUE(zone()->isLoaded());
        if (c.moved) {
            // The dialog was given the safe x plus 5, so this is the typed position and not the
            // zone's usual entry point.
            EXPECT_FLOAT_EQ(player()->currentState().position.x, first.safePosition.x + 5.0f);
            EXPECT_FLOAT_EQ(player()->currentState().heading, 0.0f);
        } else if (c.zoneID == 0) {
            EXPECT_FLOAT_EQ(player()->currentState().position.x, before.x);
        }
    }
}

// After clearing, the destination is the zone that was last loaded. The request must lead to a new
// load and not be taken for a move within it, because there is no loaded zone to move in.
TEST_F(ZoneViewerWindowTest, GoToTheClearedZoneLoadsItAgain)
{
    ASSERT_TRUE(loadZone(0));
    const ZoneInfo first = ZoneAssets::zone(0);
    m_window->clearZone();
    ASSERT_FALSE(zone()->isLoaded());
    ModalAnswer<GotoZoneDialog> answer([&](GotoZoneDialog *d) {
        d->setDestZoneID(first.zoneID);
        d->accept();
    });
    m_window->gotoZone();
    ASSERT_EQ(answer.count(), 1);
    ASSERT_TRUE(waitForLoad());
    EXPECT_TRUE(zone()->isLoaded());
    EXPECT_EQ(zone()->id(), first.zoneID);
}

TEST_F(ZoneViewerWindowTest, BeforeAnyZoneTheViewHintsAndGoToOffersTheFirstZoneFound)
{
    frame();
    const QString hint = scene()->hintText();
    EXPECT_TRUE(hint.contains("File > Go to...")) << hint.toStdString();
    EXPECT_TRUE(hint.contains("2 zones found in " + m_assets.path())) << hint.toStdString();

    const QVector<ZoneInfo> &zones = m_game.zones()->items();
    // The list has three entries for the two zones named in the hint, because a blank entry stands
    // first. Index 1 is therefore the first real zone, which the dialog is expected to offer.
    ASSERT_EQ(zones.size(), 3);
    unsigned short offered = 0;
    ModalAnswer<GotoZoneDialog> answer([&](GotoZoneDialog *d) {
        offered = d->destZoneID();
        // Accepting without touching a field shows that the offered destination can be loaded as
        // it stands.
        d->accept();
    });
    m_window->gotoZone();
    ASSERT_EQ(answer.count(), 1);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(offered, zones[1].zoneID) << "the entry before it is the blank one";
    EXPECT_TRUE(zone()->isLoaded());
    frame();
    EXPECT_TRUE(scene()->hintText().isEmpty());

    // Without an asset directory the hint says where to choose one.
    m_window->clearZone();
    m_game.setAssetPath(QString());
    frame();
    EXPECT_TRUE(scene()->hintText().contains("Select Asset Directory"));
    // The demo-world writer's usage is "tarvane-demo-world DIR"; the package test runs this
    // line as written from the package's files.
    EXPECT_TRUE(scene()->hintText().contains("Run tarvane-demo-world ~/tarvane-demo\n"));
}

TEST_F(ZoneViewerWindowTest, TheStartHintFollowsTheAssetDirectoryAtOnce)
{
    // One frame is painted before the change, and the animation is confirmed to be off, so no
    // running frame loop can refresh the hint later.
    frame();
    ASSERT_FALSE(m_window->viewport()->animation());
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    // Nothing but the change itself repaints the view.
    m_game.setAssetPath(other.path());
    // The condition only reads the hint. Calling frame() here would paint the view and hide a
    // missing repaint. The new directory is empty, hence the 0 in the expected text.
    EXPECT_TRUE(waitUntil([&] {
        return scene()->hintText().contains("0 zones found in " + other.path());
    })) << scene()->hintText().toStdString();
    m_game.setAssetPath(QString());
    EXPECT_TRUE(
        waitUntil([&] { return scene()->hintText().contains("No asset directory chosen"); }));
}

TEST_F(ZoneViewerWindowTest, GoToUnknownZoneDoesNothing)
{
    ASSERT_TRUE(loadZone(0));
    const vec3 before = player()->currentState().position;
    // The id belongs to none of the test zones. The position differs from the player's, so a move
    // made in spite of the unknown id would show in x.
    scene()->gotoZone(vec3(1, 2, 3), 0xFFFE);
    EXPECT_EQ(zone()->id(), ZoneAssets::zone(0).zoneID);
    EXPECT_FLOAT_EQ(player()->currentState().position.x, before.x);
}

TEST_F(ZoneViewerWindowTest, OpenArchiveLoadsTheChosenZone)
{
    const ZoneInfo second = ZoneAssets::zone(1);
    QString title;
    QStringList filters;
    QString start;
    ModalAnswer<QFileDialog> answer([&](QFileDialog *d) {
        title = d->windowTitle();
        filters = d->nameFilters();
        start = d->directory().absolutePath();
        chooseFile(d, QDir(m_assets.path()).filePath(second.shortName + ".s3d"));
        // QFileDialog makes accept() protected, while it is public in QDialog. The cast allows the
        // call, and as the method is virtual, the file dialog's own version still runs.
        static_cast<QDialog *>(d)->accept();
    });
    m_window->openArchive();
    ASSERT_EQ(answer.count(), 1);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(title, "Select a S3D file to open");
    EXPECT_EQ(filters, QStringList("S3D Archive (*.s3d)"));
    // Canonical paths are compared because the temporary directory may be reached through a
    // symbolic link and so have two spellings.
    EXPECT_EQ(QDir(start).canonicalPath(), QDir(m_assets.path()).canonicalPath());
    EXPECT_TRUE(zone()->isLoaded());
    EXPECT_EQ(zone()->info().shortName, second.shortName);
    EXPECT_TRUE(player()->isInZone());
}

TEST_F(ZoneViewerWindowTest, SelectAssetDirPausesTheAnimation)
{
    ASSERT_TRUE(loadZone(0));
    ASSERT_TRUE(m_window->viewport()->animation());
    // Starts as true, so the expectation below can hold only if the callback ran and found the
    // animation stopped.
    bool animatedDuringDialog = true;
    ModalAnswer<QFileDialog> answer([&](QFileDialog *d) {
        animatedDuringDialog = m_window->viewport()->animation();
        // Cancelling must leave the asset directory as it was and set the animation going again.
        d->reject();
    });
    m_window->selectAssetDir();
    ASSERT_EQ(answer.count(), 1);
    EXPECT_FALSE(animatedDuringDialog);
    EXPECT_TRUE(m_window->viewport()->animation());
    EXPECT_EQ(m_game.assetPath(), m_assets.path());
}

TEST_F(ZoneViewerWindowTest, DrawnFrameShowsTheZoneAndFollowsTheSwitches)
{
    const QImage empty = frame();
    // Without a zone the frame is the default clear colour around the hint on entering one.
    const QVector<TextElement> &texts = m_window->scene()->textElements();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].text, m_window->scene()->hintText());
    // The text's rectangle is rounded outwards to whole pixels and widened by 2 on each side, so
    // that the soft edges of the letters do not count as drawing outside it.
    const QRect hint = texts[0].rect.toAlignedRect().adjusted(-2, -2, 2, 2);
    const auto notClear = [](QRgb c) { return c != qRgb(102, 102, 153); };
    // The third argument chooses the side of the rectangle: false counts outside it, true inside.
    // No pixel outside the hint may differ from the clear colour, and more than 100 inside must.
    EXPECT_EQ(countPixels(empty, hint, false, notClear), 0);
    EXPECT_GT(countPixels(empty, hint, true, notClear), 100);

    ASSERT_TRUE(loadZone(0));
    ASSERT_TRUE(waitForDrawnFrame());
    zone()->camera()->setLookPitch(-30.0f);
    const QImage all = frame();
    // The colour of the bottom left pixel serves as a sample. More than 1000 pixels have to differ
    // from it, which a frame filled with one colour cannot meet.
    const QRgb corner = all.pixel(0, all.height() - 1);
    EXPECT_GT(countPixels(all, all.rect(), true, [corner](QRgb c) { return c != corner; }), 1000);

    m_game.setFlag(ShowTerrain, false);
    const QImage noTerrain = frame();
    EXPECT_NE(all, noTerrain);

    // With nothing to show, only the zone's fog colour is left.
    for (GameFlags flag : {ShowObjects, ShowCharacters, ShowSky})
        m_game.setFlag(flag, false);
    const QImage bare = frame();
    const vec4 fog = zone()->info().fogColor;
    // Fog components run from 0 to 1 and are scaled to bytes: 0.5 gives 127.5, which qRound makes
    // 128.
    const QRgb expected = qRgb(qRound(fog.x * 255), qRound(fog.y * 255), qRound(fog.z * 255));
    // Left of the location text and above the log.
    const QRect clear(0, 40, WIDTH / 3, HEIGHT / 2 - 40);
    // The region covers columns 0 to 265 and rows 40 to 299. Each channel may be off by 1, since
    // the driver can round differently: where 128 is expected, 127 passes and 126 does not.
    EXPECT_EQ(countPixels(bare, clear, true,
                          [expected](QRgb c) {
                              return std::abs(qRed(c) - qRed(expected)) > 1 ||
                                     std::abs(qGreen(c) - qGreen(expected)) > 1 ||
                                     std::abs(qBlue(c) - qBlue(expected)) > 1;
                          }),
              0);
}

// Holds a game with a launcher, which is what sets it apart from the rig's game and makes the
// windows built on it client windows. The member order matters: the launcher and the game are
// given pointers to members declared above them, so these are built earlier and destroyed later.
class ZoneViewerClientTest : public ::testing::Test
{
protected:
    Log m_log;
    Launcher m_launcher{&m_log};
    Game m_game{&m_log, &m_launcher, new MemoryCredentialStore()};
};

TEST_F(ZoneViewerClientTest, ClientWindowOffersGoToCampAndQuitAndStaysOnClose)
{
    ZoneViewerWindow window(&m_game);
    EXPECT_TRUE(window.isClient());
    EXPECT_EQ(window.windowTitle(), "Tarvane");
    QMenu *file = findMenu(&window, "&File");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(entries(file), QStringList({"&Go to...", "&Camp", "-", "&Quit"}));
    ASSERT_NE(findMenu(&window, "&Render"), nullptr);

    window.show();
    // close() returns false when the window ignores the close event, so the client window must
    // refuse to close and stay visible.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ZoneViewerClientTest, ClientWindowShowsWhileAZoneIsLoaded)
{
    QTemporaryDir assets;
    ASSERT_TRUE(assets.isValid());
    ASSERT_TRUE(ZoneAssets::write(assets.path()));
    ZoneViewerWindow window(&m_game);
    EXPECT_FALSE(window.isVisible());
    window.viewport()->makeCurrent();
    // The zone is loaded directly and not through the scene, so the window has to show itself and
    // start the animation in response to the zone alone.
    ASSERT_TRUE(m_game.zone()->load(assets.path(), ZoneAssets::zone(0)));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.viewport()->animation());
    // The network spawns the player, not the scene.
    EXPECT_FALSE(m_game.zone()->player()->isInZone());

    // The way back: without a zone, the client window hides again and its animation stops.
    m_game.zone()->unload();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.viewport()->animation());
}

TEST_F(ZoneViewerClientTest, TheLoadingNoticeStaysUntilTheServerLetsThePlayerIn)
{
    QTemporaryDir assets;
    ASSERT_TRUE(ZoneAssets::write(assets.path()));
    ZoneViewerWindow window(&m_game);
    window.viewport()->makeCurrent();
    ASSERT_TRUE(m_game.zone()->load(assets.path(), ZoneAssets::zone(0)));
    // The window must be exposed before the paint, as a frame is not reliably drawn on a window
    // that the system has not shown yet.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(paintFrame(window.viewport()));
    // The flag gathers over all text elements, since the notice may stand at any place among them.
    bool notice = false;
    for (const TextElement &element : window.scene()->textElements())
        notice = notice || element.text == "LOADING, PLEASE WAIT...";
    EXPECT_TRUE(notice);
    EXPECT_FALSE(m_game.zone()->player()->isInZone());
}

TEST_F(ZoneViewerClientTest, ReturnMovesTheKeysToTheChatLineBelowTheView)
{
    ZoneViewerWindow window(&m_game);
    QLineEdit *line = window.chatLine();
    ASSERT_NE(line, nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // QRect::bottom() is the last row inside the rectangle, so a line placed directly under the
    // view starts one row further down.
    EXPECT_GE(line->geometry().top(), window.viewport()->geometry().bottom());
    EXPECT_EQ(line->width(), window.viewport()->width());
    window.viewport()->setFocus();

    // On the press: the release of the Return that sends a line must not open the next one.
    QSignalSpy requested(window.scene(), &ZoneScene::chatRequested);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    window.scene()->keyPressEvent(&press);
    EXPECT_EQ(requested.count(), 1);
    // focusWidget() names the child that has the focus within this window even when the window is
    // not the active one, so the check does not depend on the desktop activating it.
    EXPECT_EQ(window.focusWidget(), line);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    window.scene()->keyReleaseEvent(&release);
    EXPECT_TRUE(release.isAccepted());
    // The count is still 1 after the release: the scene takes the event but asks for no second
    // chat line.
    EXPECT_EQ(requested.count(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Escape drops what was typed and gives the keys back to the view; so does an empty line.
    QTest::keyClicks(line, "never mind");
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_TRUE(line->text().isEmpty());
    EXPECT_EQ(window.focusWidget(), window.viewport());
    // Escape has just emptied the line, so this Return meets an empty text and must only hand the
    // focus back to the view.
    window.scene()->showTextInputDialog();
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(window.focusWidget(), window.viewport());
}

TEST_F(ZoneViewerClientTest, TheViewerHasNoChatLine)
{
    // This test needs a game of its own, because the fixture's game has a launcher and would give
    // a client window.
    Game viewerGame(nullptr, nullptr, new MemoryCredentialStore());
    ZoneViewerWindow viewer(&viewerGame);
    EXPECT_EQ(viewer.chatLine(), nullptr);
    EXPECT_EQ(viewer.centralWidget(), viewer.viewport());
    QSignalSpy requested(viewer.scene(), &ZoneScene::chatRequested);
    // Asking for the chat line where there is none must have no effect, not even the signal.
    viewer.scene()->showTextInputDialog();
    EXPECT_EQ(requested.count(), 0);
}

} // namespace
