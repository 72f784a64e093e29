/*
 * Drives the character viewer window through its menus, combo boxes, keys, mouse and command-line
 * start, and checks the outcome in the scene, the actor and grabbed pixels. The fixture gives each
 * test its own temporary directory, which is also the game's asset path, so an archive written
 * there can be loaded by path or found by the viewer's start. Control runs from such an archive
 * through loadCharacters() or CharacterViewerStart into the window, whose boxes are then compared
 * with the scene's state. Tests that load models or draw first show the window with an OpenGL
 * context and are skipped where none can be had; the two on menus and skinning choices run without
 * one. Modal dialogs are answered by a zero timer that must be queued before the action that opens
 * them.
 */
#include "ui/character/CharacterViewerWindow.h"
#include "CharacterAssets.h"
#include "UiTestSupport.h"
#include "core/animation/Animation.h"
#include "core/animation/Skeleton.h"
#include "core/cli/CommandLine.h"
#include "game/actors/CharacterActor.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/model/CharacterModel.h"
#include "tests/support/WaitUntil.h"
#include "tests/ui/zone/ModalAnswer.h"
#include "ui/character/CharacterScene.h"
#include "ui/character/CharacterViewerOptions.h"
#include "ui/character/CharacterViewerStart.h"
#include "ui/scene/SceneViewport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using CharacterAssets::character;

// The displayed texts in box order, so that one comparison covers content, sorting and count.
QStringList items(const QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); i++)
        list << box->itemText(i);
    return list;
}

// The animation codes the entries carry.
QStringList codes(const QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); i++)
        list << box->itemData(i).toString();
    return list;
}

// Both texts are compared exactly, with the ampersand that marks the mnemonic: "&File" matches and
// "File" does not. Gives null when the menu or the entry is absent.
QAction *findAction(QMainWindow *window, const QString &menu, const QString &text)
{
    for (QAction *menuAction : window->menuBar()->actions()) {
        // A menu bar may also hold plain actions, for which menu() is null, so that is ruled out
        // before the inner loop uses it.
        if (menuAction->text() != menu || !menuAction->menu())
            continue;
        for (QAction *action : menuAction->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

// Red with a margin for lighting and filtering: (200, 40, 40) counts, while white fails on green
// and blue and a dark (140, 0, 0) fails on red.
bool isRed(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90;
}

// Holds one game and one viewer window per test. The window is made from a raw pointer to the
// game, so the game has to exist first and go last.
class CharacterViewerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
        // Set before the window is made: lastDir() is expected to be this directory from the
        // start, and the command-line tests rely on global_chr being found in it.
        m_game->setAssetPath(m_dir.path());
        m_window = std::make_unique<CharacterViewerWindow>(m_game.get());
    }

    // Runs even when an assertion in SetUp() failed; resetting a pointer that is still null does
    // nothing. The window goes before the game it points to.
    void TearDown() override
    {
        m_window.reset();
        m_game.reset();
    }

    // Keeps the reason in m_why for the skip message; an empty reason means that the window is up
    // and has its context.
    bool show()
    {
        m_why = showWithGL(m_window.get(), m_window->viewport());
        return m_why.isEmpty();
    }

    // Writes name.s3d into the test's directory and returns its full path. The same name
    // overwrites the earlier file.
    QString archive(const QString &name, const QVector<CharacterArchiveWriter::Character> &chars)
    {
        const QString path = m_dir.filePath(name + ".s3d");
        // An ASSERT cannot be used here, since it returns without a value and this method returns
        // a path. A failed write is recorded and the test goes on.
        EXPECT_TRUE(CharacterAssets::writeArchive(path, chars));
        return path;
    }

    // Human male with two skins and animations, a bird with a skeleton of its own
    // animation, and a model outside the race catalogue without a skeleton.
    QString threeModels()
    {
        return archive("three_chr",
                       {character("HUM", true, true, {"C01", "L01"}),
                        character("AVI", false, true, {"D01"}), character("XYZ", false, false)});
    }

    // Both are looked up anew on each call, so a test sees the current objects after a load or a
    // clear.
    CharacterScene *scene() const { return m_window->scene(); }
    CharacterActor *actor() const { return scene()->actor(); }

    // Declared first and therefore destroyed last, so the archives stay on disk for as long as the
    // game and the window exist.
    QTemporaryDir m_dir;
    std::unique_ptr<Game> m_game;
    std::unique_ptr<CharacterViewerWindow> m_window;
    QString m_why;
};

// A macro and not a method, because GTEST_SKIP returns from the function it stands in and that has
// to be the test body. It must come before the first step that needs the context.
#define SHOW_OR_SKIP()                                                                             \
    if (!show())                                                                                   \
    GTEST_SKIP() << "OpenGL widget tests skipped: " << m_why.toStdString()

TEST_F(CharacterViewerWindowTest, BuildsItsMenusAndStartsEmpty)
{
    EXPECT_EQ(m_window->windowTitle(), QString("Tarvane Character Viewer"));
    EXPECT_EQ(m_window->lastDir(), m_dir.path());
    struct Entry
    {
        const char *menu;
        const char *text;
        QKeySequence shortcut;
        bool checkable;
    };
    // Standard keys are resolved to the platform's own binding, here as in the window, so no key
    // is spelled out. An empty sequence demands that the action has no shortcut.
    const Entry entries[] = {
        {"&File", "&Open S3D archive...", QKeySequence(QKeySequence::Open), false},
        {"&File", "Copy Animations From Character...", QKeySequence(), false},
        {"&File", "Clear", QKeySequence(QKeySequence::Delete), false},
        {"&File", "&Quit", QKeySequence(QKeySequence::Quit), false},
        {"&Render", "Software Skinning", QKeySequence(), true},
        {"&Render", "Hardware Skinning (Uniform)", QKeySequence(), true},
        {"&Render", "Hardware Skinning (Texture)", QKeySequence(), true},
        {"&Render", "Show stats", QKeySequence(), true},
    };
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.text);
        QAction *action = findAction(m_window.get(), e.menu, e.text);
        // Has to stop the test, as the lines below use the pointer.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), e.shortcut);
        EXPECT_EQ(action->isCheckable(), e.checkable);
    }
    QStringList menus;
    // The loop above finds the entries wherever they stand; this one also notices an extra entry,
    // a changed order or a lost separator, which is written as "-".
    for (QAction *menu : m_window->menuBar()->actions()) {
        QStringList texts;
        for (QAction *action : menu->menu()->actions())
            texts << (action->isSeparator() ? QString("-") : action->text());
        menus << menu->text() + ": " + texts.join(", ");
    }
    EXPECT_EQ(menus, QStringList({"&File: &Open S3D archive..., Copy Animations From Character..., "
                                  "Clear, -, &Quit",
                                  "&Render: Software Skinning, Hardware Skinning (Uniform), "
                                  "Hardware Skinning (Texture), Show stats"}));
    EXPECT_TRUE(findAction(m_window.get(), "&Render", "Software Skinning")->isChecked());
    EXPECT_FALSE(findAction(m_window.get(), "&Render", "Show stats")->isChecked());
    for (QComboBox *box : {m_window->actorBox(), m_window->skinBox(), m_window->animationBox()}) {
        EXPECT_EQ(box->count(), 0);
        EXPECT_FALSE(box->isEnabled());
    }
    // -1 stands for no selection; 0 would already be the first model.
    EXPECT_EQ(scene()->selectedActor(), -1);
}

// Runs without a GL context: the mode and the check marks are plain state that can be read before
// anything is drawn.
TEST_F(CharacterViewerWindowTest, SkinningChoicesAreExclusiveAndStatsFollowTheViewport)
{
    // Software comes last because it is the mode checked at the start. In this order each trigger
    // is a real change, and the last one proves the way back.
    const struct
    {
        const char *text;
        CharacterScene::SkinningMode mode;
    } choices[] = {
        {"Hardware Skinning (Uniform)", CharacterScene::HardwareSkinningUniform},
        {"Hardware Skinning (Texture)", CharacterScene::HardwareSkinningTexture},
        {"Software Skinning", CharacterScene::SoftwareSkinning},
    };
    for (const auto &choice : choices) {
        SCOPED_TRACE(choice.text);
        findAction(m_window.get(), "&Render", choice.text)->trigger();
        EXPECT_EQ(scene()->skinningMode(), choice.mode);
        // Going over the whole table checks that the chosen entry is ticked and that the other two
        // have lost their tick.
        for (const auto &other : choices)
            EXPECT_EQ(findAction(m_window.get(), "&Render", other.text)->isChecked(),
                      other.mode == choice.mode);
    }

    QAction *stats = findAction(m_window.get(), "&Render", "Show stats");
    stats->trigger();
    EXPECT_TRUE(m_window->viewport()->showStats());
    // Changed behind the menu's back, so the action still holds its old tick. Choosing a skinning
    // mode refreshes the menus, and the tick must then follow the viewport.
    m_window->viewport()->setShowStats(false);
    m_window->setHardwareSkinningUniform();
    EXPECT_FALSE(stats->isChecked()) << "refreshing the menus reads the viewport";
}

TEST_F(CharacterViewerWindowTest, ListsModelsByReadableNameAndSelectsTheFirst)
{
    SHOW_OR_SKIP();
    EXPECT_TRUE(m_window->viewport()->animation()) << "animation starts with the GL context";
    ASSERT_TRUE(m_window->loadCharacters(threeModels()));

    // Sorted by the shown name and not by archive order, in which HUM comes first. The other tests
    // count on this order: with threeModels(), loadActor(0) is the bird, 1 the human and 2 XYZ.
    EXPECT_EQ(items(m_window->actorBox()),
              QStringList({"Aviak - AVI", "Human (Male) - HUM", "XYZ"}));
    EXPECT_TRUE(m_window->actorBox()->isEnabled());
    EXPECT_EQ(scene()->selectedActor(), 0);
    EXPECT_EQ(m_window->actorBox()->currentIndex(), 0);
    // Box, selected index and drawn model are separate pieces of state; these three checks tie
    // them together.
    EXPECT_EQ(actor()->model(), scene()->actors()[0].model);
    EXPECT_EQ(scene()->actors()[1].race, 1);
    EXPECT_EQ(scene()->actors()[1].gender, 0);

    // The bird has one skin and a skeleton with its rest pose and one animation.
    EXPECT_EQ(codes(m_window->animationBox()), QStringList({"D01", "POS"}));
    // The rest pose is selected although D01 stands before it in the list, so the default goes by
    // code and not by position.
    EXPECT_EQ(m_window->animationBox()->currentData().toString(), QString("POS"));
    EXPECT_TRUE(m_window->animationBox()->isEnabled());
    EXPECT_EQ(items(m_window->skinBox()), QStringList({"0"}));
    // A box with a single entry offers no choice and is disabled, though its entry stays listed.
    EXPECT_FALSE(m_window->skinBox()->isEnabled());

    // A file that is not an archive changes nothing.
    QFile junk(m_dir.filePath("junk.s3d"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an archive");
    junk.close();
    // The load is meant to fail, and what it prints on the way is swallowed to keep it out of the
    // test log.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_window->loadCharacters(junk.fileName()));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_window->actorBox()->count(), 3);
    EXPECT_EQ(scene()->selectedActor(), 0);
}

TEST_F(CharacterViewerWindowTest, TheSelectionStaysWithItsModelWhenAnotherArchiveIsAdded)
{
    SHOW_OR_SKIP();
    ASSERT_TRUE(m_window->loadCharacters(archive("hum_chr", {character("HUM", true, true)})));
    // The model's address identifies the selection, since its index is about to change.
    CharacterModel *human = actor()->model();
    ASSERT_NE(human, nullptr);
    ASSERT_TRUE(m_window->loadCharacters(archive("avi_chr", {character("AVI", false, true)})));
    // With two archives open each entry names its own.
    EXPECT_EQ(items(m_window->actorBox()),
              QStringList({"Aviak - AVI [avi_chr]", "Human (Male) - HUM [hum_chr]"}));
    EXPECT_EQ(actor()->model(), human);
    // The bird sorts before the human and pushes it from index 0 to 1. A selection kept by index
    // alone would now show the bird.
    EXPECT_EQ(scene()->selectedActor(), 1);
    EXPECT_EQ(m_window->actorBox()->currentText(), QString("Human (Male) - HUM [hum_chr]"));
}

TEST_F(CharacterViewerWindowTest, TheSameModelFromTwoArchivesIsToldApart)
{
    SHOW_OR_SKIP();
    ASSERT_TRUE(m_window->loadCharacters(archive("global_chr", {character("HUM", true, true)})));
    EXPECT_EQ(items(m_window->actorBox()), QStringList({"Human (Male) - HUM"}));
    ASSERT_TRUE(m_window->loadCharacters(archive("town_chr", {character("HUM", true, true)})));
    // The archive name appears once a second archive is open, and the entry already listed gains
    // it too. Without it the two lines would read the same.
    EXPECT_EQ(items(m_window->actorBox()),
              QStringList({"Human (Male) - HUM [global_chr]", "Human (Male) - HUM [town_chr]"}));
}

TEST_F(CharacterViewerWindowTest, OpensArchivesFromTheLastDirectoryAndResumesAnimation)
{
    SHOW_OR_SKIP();
    // A directory other than the fixture's, so that a change of lastDir() can be seen.
    QTemporaryDir other;
    const QString path = other.filePath("open_chr.s3d");
    ASSERT_TRUE(CharacterAssets::writeArchive(path, {character("HUM", false, true)}));

    const auto answer = [&](bool choose) {
        // Queued before the trigger because the dialog runs its own event loop inside trigger(),
        // which returns once the dialog is closed. The timer fires in that inner loop and finds
        // the dialog as the active modal widget.
        QTimer::singleShot(0, [&, choose] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QString("Select a S3D file to open"));
            EXPECT_EQ(dialog->nameFilters(), QStringList({"S3D Archive (*.s3d)"}));
            EXPECT_FALSE(m_window->viewport()->animation()) << "no repaints behind the dialog";
            if (choose) {
                chooseFile(dialog, path);
                // Called by name because accept() is protected in QFileDialog.
                QMetaObject::invokeMethod(dialog, "accept");
            } else {
                dialog->reject();
            }
        });
        findAction(m_window.get(), "&File", "&Open S3D archive...")->trigger();
    };

    // Cancelled first, while nothing is loaded: the directory and the list must stay as they were,
    // yet the animation that the dialog paused has to resume.
    answer(false);
    EXPECT_TRUE(m_window->viewport()->animation());
    EXPECT_EQ(m_window->lastDir(), m_dir.path());
    EXPECT_EQ(m_window->actorBox()->count(), 0);

    answer(true);
    EXPECT_TRUE(m_window->viewport()->animation());
    EXPECT_EQ(m_window->lastDir(), QFileInfo(path).absolutePath());
    EXPECT_EQ(items(m_window->actorBox()), QStringList({"Human (Male) - HUM"}));
}

TEST_F(CharacterViewerWindowTest, ASingleModelWithoutSkeletonLeavesTheBoxesDisabled)
{
    SHOW_OR_SKIP();
    ASSERT_TRUE(m_window->loadCharacters(archive("one_chr", {character("XYZ", false, false)})));
    EXPECT_EQ(items(m_window->actorBox()), QStringList({"XYZ"}));
    EXPECT_FALSE(m_window->actorBox()->isEnabled());
    // Disabled does not mean unselected: the one model is still the current entry and is shown.
    EXPECT_EQ(m_window->actorBox()->currentIndex(), 0);
    EXPECT_EQ(m_window->animationBox()->count(), 0);
    EXPECT_FALSE(m_window->animationBox()->isEnabled());
    EXPECT_EQ(actor()->animation(), nullptr);
}

TEST_F(CharacterViewerWindowTest, ChoosingModelSkinAndAnimation)
{
    SHOW_OR_SKIP();
    ASSERT_TRUE(m_window->loadCharacters(threeModels()));

    // The human is the second entry. Switching models refills the skin and animation boxes from
    // the new model.
    m_window->loadActor(1);
    ASSERT_EQ(actor()->model(), scene()->actors()[1].model);
    EXPECT_EQ(items(m_window->skinBox()), QStringList({"0", "1"}));
    EXPECT_TRUE(m_window->skinBox()->isEnabled());
    EXPECT_EQ(codes(m_window->animationBox()), QStringList({"C01", "L01", "POS"}));

    m_window->loadSkin(1);
    EXPECT_EQ(actor()->skinID(), 1u);
    EXPECT_EQ(m_window->skinBox()->currentIndex(), 1);

    // Names are matched exactly in the skeleton, the box ignores case.
    m_window->loadAnimation("l01");
    EXPECT_EQ(m_window->animationBox()->currentData().toString(), QString("L01"));
    // The two lookups part here: the box finds L01 for "l01", but the skeleton has no such name
    // and the actor is left without an animation. "C01" below satisfies both.
    EXPECT_EQ(actor()->animation(), nullptr);
    m_window->loadAnimation("C01");
    ASSERT_NE(actor()->animation(), nullptr);
    EXPECT_EQ(actor()->animation()->name(), QString("C01"));
    EXPECT_EQ(m_window->animationBox()->currentData().toString(), QString("C01"));

    // A new model starts from its rest pose and skin 0.
    m_window->loadActor(0);
    // The bird has no C01, so the choice falls back to the rest pose. An animation that both
    // models have would be kept, as the next test shows.
    EXPECT_EQ(scene()->selectedAnimName(), QString("POS"));
    ASSERT_NE(actor()->animation(), nullptr);
    EXPECT_EQ(actor()->animation()->name(), QString("POS"));
    EXPECT_EQ(actor()->skinID(), 0u);

    // Three models are loaded, so valid indexes are 0 to 2. The old model must not stay on screen.
    m_window->loadActor(7);
    EXPECT_EQ(actor()->model(), nullptr) << "an index outside the list shows nothing";
    EXPECT_EQ(m_window->skinBox()->count(), 0);
}

TEST_F(CharacterViewerWindowTest, AnimationsShowTheirMeaningAndStayWhenTheModelHasThem)
{
    SHOW_OR_SKIP();
    ASSERT_TRUE(m_window->loadCharacters(
        archive("both_chr", {character("HUM", false, true, {"C01", "L01", "T02"}),
                             character("AVI", false, true, {"D01", "L01"})})));
    ASSERT_EQ(m_window->actorBox()->currentText(), QString("Aviak - AVI"));
    EXPECT_EQ(
        items(m_window->animationBox()),
        QStringList({QString::fromUtf8("D01 \u2013 hit"), QString::fromUtf8("L01 \u2013 walk"),
                     QString::fromUtf8("POS \u2013 rest pose")}));

    // Choosing an entry plays its code.
    const int walk = m_window->animationBox()->findData("L01");
    // findData() gives -1 when the code is absent, and selecting that would clear the box.
    ASSERT_GE(walk, 0);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
    // the test sends the signal itself to act as one.
    m_window->animationBox()->setCurrentIndex(walk);
    emit m_window->animationBox()->activated(walk);
    ASSERT_NE(actor()->animation(), nullptr);
    EXPECT_EQ(actor()->animation()->name(), QString("L01"));

    // The human walks on; a code without a known meaning is shown alone.
    m_window->loadActor(1);
    EXPECT_EQ(scene()->selectedAnimName(), QString("L01"));
    ASSERT_NE(actor()->animation(), nullptr);
    EXPECT_EQ(actor()->animation()->name(), QString("L01"));
    EXPECT_EQ(m_window->animationBox()->currentText(), QString::fromUtf8("L01 \u2013 walk"));
    // QStringList compares whole entries, so this holds only when T02 is listed without a dash and
    // a meaning behind it.
    EXPECT_TRUE(items(m_window->animationBox()).contains("T02"));

    // The bird has no T02: back to the rest pose.
    m_window->loadAnimation("T02");
    m_window->loadActor(0);
    EXPECT_EQ(scene()->selectedAnimName(), QString("POS"));
    EXPECT_EQ(actor()->animation()->name(), QString("POS"));
}

TEST_F(CharacterViewerWindowTest, CopiesAnimationsFromAnotherSkeleton)
{
    SHOW_OR_SKIP();
    ASSERT_TRUE(m_window->loadCharacters(threeModels()));
    m_window->loadActor(1);

    QStringList offered;
    // As with the file dialog, the answer is queued before the trigger that blocks on the dialog.
    // The offered entries are kept in a variable outside, to be checked once the dialog is gone.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QString("Select a character to copy animations from"));
        auto *box = dialog->findChild<QComboBox *>();
        offered = items(box);
        box->setCurrentIndex(box->findText("AVI"));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    findAction(m_window.get(), "&File", "Copy Animations From Character...")->trigger();
    // The dialog lists bare codes and includes the human itself, the target of the copy; XYZ has
    // no skeleton and is left out.
    EXPECT_EQ(offered, QStringList({"AVI", "HUM"})) << "only models with a skeleton";
    // The human's C01, L01 and POS gain the bird's D01 in sorted place. Both skeletons have POS,
    // and it is still listed once.
    EXPECT_EQ(codes(m_window->animationBox()), QStringList({"C01", "D01", "L01", "POS"}));

    // Without a skeleton there is nothing to copy to, and no dialog.
    m_window->loadActor(2);
    // No timer is queued here to answer a dialog, so the call has to come back by itself.
    m_window->copyAnimations();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(CharacterViewerWindowTest, ClearUnloadsEveryPack)
{
    SHOW_OR_SKIP();
    ASSERT_TRUE(m_window->loadCharacters(threeModels()));
    findAction(m_window.get(), "&File", "Clear")->trigger();
    // The actor object outlives the clear and just has no model.
    EXPECT_EQ(actor()->model(), nullptr);
    EXPECT_EQ(scene()->selectedActor(), -1);
    EXPECT_TRUE(scene()->actors().isEmpty());
    for (QComboBox *box : {m_window->actorBox(), m_window->skinBox(), m_window->animationBox()}) {
        EXPECT_EQ(box->count(), 0);
        EXPECT_FALSE(box->isEnabled());
    }

    // Loading again selects the first model anew.
    ASSERT_TRUE(m_window->loadCharacters(threeModels()));
    // Index 0 again, and not the -1 left by the clear, so clearing does not block the automatic
    // selection.
    EXPECT_EQ(scene()->selectedActor(), 0);
}

TEST_F(CharacterViewerWindowTest, KeysRotateAndRequestOneFrameActions)
{
    SHOW_OR_SKIP();
    // Without continuous repaints a frame is drawn when the test asks for one, so the request
    // flags below can be seen before a frame clears them.
    m_window->viewport()->setAnimation(false);
    const struct
    {
        Qt::Key key;
        vec3 change;
    } cases[] = {
        {Qt::Key_8, vec3(-5, 0, 0)}, {Qt::Key_2, vec3(5, 0, 0)}, {Qt::Key_4, vec3(0, 0, 5)},
        {Qt::Key_6, vec3(0, 0, -5)}, {Qt::Key_Q, vec3(0, 5, 0)}, {Qt::Key_D, vec3(0, -5, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        // Read anew for each key because the rotations add up over the loop.
        const vec3 before = scene()->rotation();
        QTest::keyPress(m_window->viewport(), c.key);
        EXPECT_EQ(scene()->rotation().x, before.x) << "presses are not handled";
        QTest::keyRelease(m_window->viewport(), c.key);
        EXPECT_EQ(scene()->rotation().x, before.x + c.change.x);
        EXPECT_EQ(scene()->rotation().y, before.y + c.change.y);
        EXPECT_EQ(scene()->rotation().z, before.z + c.change.z);
    }

    const struct
    {
        Qt::Key key;
        GameFlags flag;
    } requests[] = {
        {Qt::Key_F10, DumpVisibleCharacters},
        {Qt::Key_F11, FrameRequest2},
        {Qt::Key_F12, FrameRequest3},
    };
    // The three flags are set before any frame is painted, so the single frame below must clear
    // them together.
    for (const auto &r : requests) {
        QTest::keyRelease(m_window->viewport(), r.key);
        EXPECT_TRUE(m_game->hasFlag(r.flag));
    }
    ASSERT_TRUE(paintFrame(m_window->viewport()));
    for (const auto &r : requests)
        EXPECT_FALSE(m_game->hasFlag(r.flag)) << "cleared after one frame";
}

TEST_F(CharacterViewerWindowTest, MouseRotatesPansAndScales)
{
    SHOW_OR_SKIP();
    m_window->viewport()->setAnimation(false);
    SceneViewport *view = m_window->viewport();
    const vec3 rotation = scene()->rotation();
    // The drag goes 10 pixels right and 30 up. At 2 per pixel with the sign turned, the 30 up give
    // +60 about x and the 10 right give -20 about z.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QMouseEvent drag(QEvent::MouseMove, QPoint(110, 70), view->mapToGlobal(QPoint(110, 70)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drag);
    EXPECT_FLOAT_EQ(scene()->rotation().x, rotation.x + 60);
    EXPECT_FLOAT_EQ(scene()->rotation().z, rotation.z - 20);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(110, 70));
    // The same event again, still claiming that the left button is held. Nothing may move, so it
    // is the release that ends the drag and not the buttons named in the event.
    QCoreApplication::sendEvent(view, &drag);
    EXPECT_FLOAT_EQ(scene()->rotation().x, rotation.x + 60) << "rotation ends with the release";

    const vec3 offset = scene()->offset();
    // Panning moves 0.01 per pixel in the x-z plane: 50 pixels right give +0.5 in x, 50 up give
    // +0.5 in z, and y stays.
    QTest::mousePress(view, Qt::MiddleButton, Qt::NoModifier, QPoint(200, 200));
    QMouseEvent pan(QEvent::MouseMove, QPoint(250, 150), view->mapToGlobal(QPoint(250, 150)),
                    Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &pan);
    EXPECT_FLOAT_EQ(scene()->offset().x, offset.x + 0.5f);
    EXPECT_FLOAT_EQ(scene()->offset().y, offset.y);
    EXPECT_FLOAT_EQ(scene()->offset().z, offset.z + 0.5f);
    QTest::mouseRelease(view, Qt::MiddleButton, Qt::NoModifier, QPoint(250, 150));

    const float scale = scene()->scale();
    // One notch of 120 is 15 steps of 1.01 each. Up, down and down again run from s to s × 1.161,
    // back to s and then to s / 1.161, so a notch up is exactly undone by a notch down.
    for (int delta : {120, -120, -120}) {
        QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPoint(50, 50)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
    }
    EXPECT_NEAR(scene()->scale(), scale / std::pow(1.01f, 15.0f), 1e-5f);
    EXPECT_NEAR(std::pow(1.01f, 15.0f), 1.161f, 1e-3f);
}

TEST_F(CharacterViewerWindowTest, TheThreeSkinningModesDrawTheSameModel)
{
    SHOW_OR_SKIP();
    m_window->viewport()->setAnimation(false);
    // Held still, so that the frames drawn at different times show the same pose.
    CharacterArchiveWriter::Character human = character("HUM", false, true);
    CharacterAssets::addStillAnimation(human, "C05", 0.0f);
    ASSERT_TRUE(m_window->loadCharacters(archive("one_chr", {human})));
    // Loading selects the rest pose, so the still animation has to be chosen by hand.
    m_window->loadAnimation("C05");
    ASSERT_NE(actor()->animation(), nullptr);

    const char *modes[] = {"Software Skinning", "Hardware Skinning (Uniform)",
                           "Hardware Skinning (Texture)"};
    QVector<QImage> frames;
    for (const char *mode : modes) {
        SCOPED_TRACE(mode);
        findAction(m_window.get(), "&Render", mode)->trigger();
        QImage frame;
        // Uploads complete over a few frames.
        ASSERT_TRUE(waitUntil([&] {
            frame = paintAndGrab(m_window->viewport());
            return countPixels(frame, frame.rect(), true, isRed) > 500;
        }));
        frames << frame;
    }
    // The animation lowers the upper half by the one unit that its rest pose lifts it, so the
    // two halves overlap into a 4 × 3 rectangle instead of the 4 × 4 square of the rest pose.
    QRect red;
    // Builds the bounding box of the red pixels. The rectangle starts out null, and uniting a null
    // rectangle with a pixel gives that pixel.
    for (int y = 0; y < frames[0].height(); y++) {
        for (int x = 0; x < frames[0].width(); x++) {
            if (isRed(frames[0].pixel(x, y)))
                red |= QRect(x, y, 1, 1);
        }
    }
    // Width to height must be 4 to 3 at whatever scale is drawn: 120 × 90 pixels give 360 on both
    // sides, while the square of the rest pose, 120 × 120, gives 360 against 480. The 16 allows
    // about two pixels of error in each direction.
    EXPECT_NEAR(red.width() * 3, red.height() * 4, 16);
    // Frame 0 is the software result, against which both hardware modes are measured.
    for (int i = 1; i < frames.size(); i++) {
        SCOPED_TRACE(modes[i]);
        ASSERT_EQ(frames[i].size(), frames[0].size());
        int different = 0;
        for (int y = 0; y < frames[0].height(); y++) {
            for (int x = 0; x < frames[0].width(); x++) {
                const QRgb a = frames[0].pixel(x, y), b = frames[i].pixel(x, y);
                // Small rounding differences between processor and shader are let through: a pixel
                // counts as different once its three channels together are off by more than 30.
                if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                        std::abs(qBlue(a) - qBlue(b)) >
                    30)
                    different++;
            }
        }
        // At most half a percent of the image may differ, which leaves room for edge pixels but
        // not for a shifted or missing half.
        EXPECT_LT(different, frames[0].width() * frames[0].height() / 200);
    }
}

} // namespace

// The viewer's start from its command line: the first model of the shared character archive,
// playing its idle animation, scaled and placed so that all of it is in view.
TEST_F(CharacterViewerWindowTest, StartsOnTheFirstModelIdlingAndWhollyInView)
{
    archive("global_chr",
            {character("HUM", true, true, {"L01", "P01"}), character("AVI", false, true, {"D01"})});
    CharacterViewerOptions options;
    CommandLine line(CharacterViewerOptions::PROGRAM, "test");
    ASSERT_TRUE(options.parse({CharacterViewerOptions::PROGRAM, "--size", "400x300"}, line));
    // Started before the window is shown, so loading has to wait for the context; the model is
    // polled for further down.
    CharacterViewerStart start(m_window.get(), options);
    start.start();
    SHOW_OR_SKIP();
    ASSERT_TRUE(waitUntil([&] { return actor()->model() != nullptr; }));
    EXPECT_EQ(m_window->actorBox()->currentText(), QString("Aviak - AVI"));
    // The list would offer D01 and POS; the start takes the real animation before the rest pose.
    EXPECT_EQ(scene()->selectedAnimName(), QString("D01")) << "the bird has no idle animation";

    CharacterViewerOptions human;
    // Given in lower case while the archive has HUM, so the model code is matched without regard
    // to case.
    ASSERT_TRUE(human.parse({CharacterViewerOptions::PROGRAM, "--model", "hum"}, line));
    CharacterViewerStart humanStart(m_window.get(), human);
    humanStart.start();
    // L01 comes first in the list, so P01 shows that the idle animation is picked by its code.
    ASSERT_TRUE(waitUntil([&] { return scene()->selectedAnimName() == "P01"; }));
    EXPECT_EQ(m_window->animationBox()->currentText(), QString::fromUtf8("P01 \u2013 stand"));

    // Framing brings all of the model in view, none of it at the edges.
    ASSERT_TRUE(waitUntil([&] {
        // Each poll draws a frame, as the pending content is worked off while frames are rendered.
        // An empty text means that nothing is left to wait for.
        m_window->viewport()->renderNow();
        return humanStart.pendingContent().isEmpty();
    }));
    const QImage image = paintAndGrab(m_window->viewport());
    const auto red = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80; };
    // Leaves a border 4 pixels wide. Red must be found inside it and none in the border itself,
    // where a model cut off by the view would show.
    const QRect inner = image.rect().adjusted(4, 4, -4, -4);
    EXPECT_GT(countPixels(image, inner, true, red), 100);
    EXPECT_EQ(countPixels(image, inner, false, red), 0);
}

// What the command line asks of the archive and the archive lacks ends the program with 1
// and one line naming the option, also without a screenshot.
TEST_F(CharacterViewerWindowTest, AModelSkinOrAnimationTheArchiveLacksEndsTheProgram)
{
    archive("global_chr", {character("HUM", true, true, {"L01", "P01"})});
    SHOW_OR_SKIP();
    const struct
    {
        QStringList arguments;
        // Empty: the start goes on.
        const char *named;
    } cases[] = {
        {{"--skin", "99"}, "--skin: the model HUM has no skin 99 (it has 0, 1)"},
        {{"--model", "ELF"}, "--model: no model 'ELF'"},
        {{"--animation", "X99"}, "--animation: the model HUM has no animation 'X99'"},
        {{"--skin", "1", "--animation", "L01"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        CharacterViewerOptions options;
        CommandLine line(CharacterViewerOptions::PROGRAM, "test");
        ASSERT_TRUE(
            options.parse(QStringList(CharacterViewerOptions::PROGRAM) + c.arguments, line));
        CharacterViewerStart start(m_window.get(), options);
        // -1 means that finished has not been emitted; real exit codes are 0 or more.
        int code = -1;
        QString message;
        // Connected before start(), so that a failure reported during that call is not missed.
        QObject::connect(&start, &CharacterViewerStart::finished, [&](int e, const QString &m) {
            code = e;
            message = m;
        });
        start.start();
        if (*c.named) {
            ASSERT_TRUE(waitUntil([&] { return code >= 0; }));
            EXPECT_EQ(code, 1);
            // Only the beginning is compared, so the message may go on after the named part, but
            // it has to stay on one line.
            EXPECT_TRUE(message.startsWith(c.named)) << message.toStdString();
            EXPECT_FALSE(message.contains('\n'));
        } else {
            // A start that succeeds does not report it, so the test waits until nothing is pending
            // and then checks that the code is still -1.
            ASSERT_TRUE(waitUntil([&] {
                m_window->viewport()->renderNow();
                return start.pendingContent().isEmpty();
            }));
            EXPECT_EQ(code, -1);
            EXPECT_EQ(actor()->skinID(), 1u);
            EXPECT_EQ(scene()->selectedAnimName(), QString("L01"));
        }
    }
}
