/*
 * Drives the export menus of both viewers through their real dialogs. A modal dialog blocks the
 * call that opens it, so the ModalAnswer objects are set up before the menu is triggered: one
 * fills in the save dialog, the other collects and closes message boxes. An empty message list
 * therefore means the export reported nothing. Further tests check the order of the File menus, a
 * full disk, and cancelling through the progress dialog.
 */
#include "GltfTestSupport.h"
#include "ModalAnswer.h"

#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/zone/Zone.h"
#include "tests/support/FileSizeLimit.h"
#include "tools/demo-world/DemoWorld.h"
#include "ui/character/CharacterViewerWindow.h"
#include "ui/export/CharacterExportMenu.h"
#include "ui/export/ExportProgressDialog.h"
#include "ui/export/ZoneExportMenu.h"
#include "ui/zone/ZoneScene.h"
#include "ui/zone/ZoneViewerWindow.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>

namespace {

// Takes the first menu of the menu bar as the File menu. Texts keep their '&' shortcut marks, and
// a separator appears as "-".
QStringList fileMenu(QMainWindow *window)
{
    QStringList list;
    for (QAction *action : window->menuBar()->actions().first()->menu()->actions())
        list << (action->isSeparator() ? QString("-") : action->text());
    return list;
}

// Answers the save dialog with a file name without extension, which gets ".glb".
std::function<void(QFileDialog *)> saveAs(const QString &path, QString *title)
{
    // The path is copied because the lambda outlives this call. The title is held by pointer, so
    // the caller's string must live as long as the answer.
    return [path, title](QFileDialog *dialog) {
        *title = dialog->windowTitle();
        // A dialog keeps the name in its line edit while that has the focus.
        if (QWidget *focus = dialog->focusWidget())
            focus->clearFocus();
        dialog->selectFile(path);
        // QFileDialog makes accept() protected, while QDialog has it public. The call is virtual,
        // so the file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    };
}

TEST(ExportMenuTest, ZoneViewerExportsTheLoadedZone)
{
    QTemporaryDir out;
    Game game(nullptr, nullptr, new MemoryCredentialStore());
    game.setAssetPath(demoWorldDir());
    ZoneViewerWindow window(&game);
    auto *menu = new ZoneExportMenu(&window);
    // The menu exports the zone the game holds, so one has to be loaded first.
    game.zone()->load(demoWorldDir(), QString(DemoWorld::CAVE));
    ASSERT_TRUE(game.zone()->isLoaded());

    QString title;
    ModalAnswer<QFileDialog> answer(saveAs(out.filePath("cave"), &title));
    QStringList messages;
    // Closing any box keeps a failed export from blocking the test, and its text then shows up in
    // the comparison with the empty list.
    ModalAnswer<QMessageBox> message([&messages](QMessageBox *box) {
        messages << box->text();
        box->accept();
    });
    menu->exportZone();
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(answer.count(), 1);
    EXPECT_EQ(title, "Export Zone as glTF");
    ASSERT_TRUE(QFileInfo(out.filePath("cave.glb")).isFile());
    EXPECT_TRUE(passesValidator(out.filePath("cave.glb")));
    // The viewer's own zone is still the one it showed.
    EXPECT_TRUE(game.zone()->isLoaded());
    EXPECT_EQ(game.zone()->info().shortName, DemoWorld::CAVE);
}

TEST(ExportMenuTest, CharacterViewerExportsTheShownModel)
{
    QTemporaryDir out;
    Game game(nullptr, nullptr, new MemoryCredentialStore());
    game.setAssetPath(demoWorldDir());
    CharacterViewerWindow window(&game);
    auto *menu = new CharacterExportMenu(&window);
    ASSERT_TRUE(window.loadCharacters(QDir(demoWorldDir()).filePath("global_chr.s3d")));
    // The menu exports the model on show, so one has to be selected after the archive is loaded.
    window.loadActor(0);

    QString title;
    // Here the name already ends in .glb, and no second extension may be added.
    ModalAnswer<QFileDialog> answer(saveAs(out.filePath("model.glb"), &title));
    QStringList messages;
    ModalAnswer<QMessageBox> message([&messages](QMessageBox *box) {
        messages << box->text();
        box->accept();
    });
    menu->exportModel();
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(answer.count(), 1);
    EXPECT_EQ(title, "Export Model as glTF");
    ASSERT_TRUE(QFileInfo(out.filePath("model.glb")).isFile());
    EXPECT_TRUE(passesValidator(out.filePath("model.glb")));
}

// Each viewer's entry joins its File menu above the entries that end it.
TEST(ExportMenuTest, EntriesStandInTheViewersFileMenus)
{
    Game game(nullptr, nullptr, new MemoryCredentialStore());
    ZoneViewerWindow zoneWindow(&game);
    // Constructing the menu object is enough to add the entry to the window.
    new ZoneExportMenu(&zoneWindow);
    EXPECT_EQ(fileMenu(&zoneWindow),
              QStringList({"&Open S3D archive...", "&Clear", "Select Asset Directory...",
                           "&Go to...", "Export Zone as glTF...", "-", "&Quit"}));
    CharacterViewerWindow characterWindow(&game);
    new CharacterExportMenu(&characterWindow);
    EXPECT_EQ(fileMenu(&characterWindow),
              QStringList({"&Open S3D archive...", "Copy Animations From Character...",
                           "Export Model as glTF...", "Clear", "-", "&Quit"}));
}

// On a full disk both menus say what failed and leave the old file as it was.
TEST(ExportMenuTest, AFullDiskLeavesTheOldFile)
{
    QTemporaryDir out;
    Game game(nullptr, nullptr, new MemoryCredentialStore());
    game.setAssetPath(demoWorldDir());
    const QByteArray old = "old contents";
    for (const char *viewer : {"zone", "character"}) {
        const QString target = out.filePath(QString::fromLatin1(viewer) + ".glb");
        QFile file(target);
        // The old file is written and closed before the size limit is set.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
        file.close();
        QString title;
        // Named without the extension, the file dialog has no old file to ask about.
        ModalAnswer<QFileDialog> answer(saveAs(out.filePath(viewer), &title));
        QStringList messages;
        ModalAnswer<QMessageBox> message([&messages](QMessageBox *box) {
            messages << box->text();
            box->accept();
        });
        if (QByteArray(viewer) == "zone") {
            ZoneViewerWindow window(&game);
            auto *menu = new ZoneExportMenu(&window);
            game.zone()->load(demoWorldDir(), QString(DemoWorld::CAVE));
            // The limit is the old file's 12 bytes, and a .glb needs that much for its header
            // alone, so the export cannot fit. It is set only after the zone has loaded, which
            // keeps loading out from under it.
            FileSizeLimit full(old.size());
            // Without a working limit the export would succeed and the test would prove nothing
            // about a full disk.
            ASSERT_TRUE(full.active());
            menu->exportZone();
        } else {
            CharacterViewerWindow window(&game);
            auto *menu = new CharacterExportMenu(&window);
            ASSERT_TRUE(window.loadCharacters(QDir(demoWorldDir()).filePath("global_chr.s3d")));
            window.loadActor(0);
            // Set after the model is loaded and shown, for the same reason as in the zone branch.
            FileSizeLimit full(old.size());
            ASSERT_TRUE(full.active());
            menu->exportModel();
        }
        // One failure must give exactly one message, naming the final path with the added
        // extension.
        ASSERT_EQ(messages.size(), 1) << viewer;
        EXPECT_TRUE(messages[0].startsWith("cannot write '" + target + "'"))
            << messages[0].toStdString();
        EXPECT_EQ(contents(target), old) << viewer;
        // Hidden files are counted as well, to catch a partial file left behind. Both rounds share
        // the directory, so the zone round ends with one file and the character round with two.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(),
                  QByteArray(viewer) == "zone" ? 1 : 2);
    }
}

// Cancel stops the export at its next step and is told apart from a failure.
TEST(ExportMenuTest, ProgressDialogCancelStopsTheExport)
{
    QMainWindow parent;
    // Lives outside the lambda so that the test can see at which step the work stopped.
    int steps = 0;
    bool cancelled = false;
    const bool ok = ExportProgressDialog::run(
        &parent, "Exporting...",
        [&](const ExportProgress &progress) {
            for (steps = 1; steps <= 100; steps++) {
                // Cancels from inside the work, as a click during step 3 would. The progress call
                // of that same step must return false, which leaves steps at 3.
                if (steps == 3) {
                    for (QProgressDialog *dialog : parent.findChildren<QProgressDialog *>())
                        dialog->cancel();
                }
                if (!progress(steps, 100))
                    return false;
            }
            return true;
        },
        &cancelled);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(steps, 3);

    // Starts out true to show that a run without a cancel resets the flag.
    cancelled = true;
    EXPECT_TRUE(ExportProgressDialog::run(
        &parent, "Exporting...", [](const ExportProgress &progress) { return progress(1, 1); },
        &cancelled));
    EXPECT_FALSE(cancelled);
}

} // namespace
