/*
 * Checks how the launcher settles on an asset directory: by taking the stored path, by asking with
 * a file dialog, or by asking when the stored path holds no zone. The fixture starts each test
 * with an empty path and two temporary directories. Each test prepares the path on the game, then
 * calls a static LauncherWindow method while a ModalAnswer stands ready to answer and count the
 * dialogs.
 */
#include "ModalAnswer.h"
#include "ZoneAssets.h"
#include "core/model/ZoneList.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "ui/launcher/LauncherWindow.h"

#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AssetDirectoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_assets.isValid());
        ASSERT_TRUE(m_previous.isValid());
        // The path goes to a settings store that outlives the test, so it is cleared here lest one
        // test start with the path of another.
        m_game.setAssetPath(QString());
    }

    // The setting as a new reader of the store sees it.
    QString storedPath() const
    {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, "Tarvane", QString())
            .value("assetPath")
            .toString();
    }

    QTemporaryDir m_assets;
    QTemporaryDir m_previous;
    Game m_game{nullptr, nullptr, new MemoryCredentialStore()};
};

TEST_F(AssetDirectoryTest, StoredPathIsReturnedWithoutDialog)
{
    m_game.setAssetPath(m_previous.path());
    // No dialog is expected, but one that did open would block the test in its event loop;
    // rejecting it turns that into a failed count.
    ModalAnswer<QFileDialog> answer([](QFileDialog *d) { d->reject(); });
    EXPECT_EQ(LauncherWindow::loadAssetDirectory(&m_game), m_previous.path());
    EXPECT_EQ(answer.count(), 0);
}

TEST_F(AssetDirectoryTest, CancellingKeepsThePreviousPath)
{
    struct Case
    {
        const char *name;
        bool withPrevious;
    };
    for (const Case &c : {Case{"no previous path", false}, Case{"a previous path", true}}) {
        SCOPED_TRACE(c.name);
        const QString previous = c.withPrevious ? m_previous.path() : QString();
        m_game.setAssetPath(previous);
        QString title;
        QString start;
        ModalAnswer<QFileDialog> answer([&](QFileDialog *d) {
            title = d->windowTitle();
            start = d->directory().absolutePath();
            d->reject();
        });
        EXPECT_EQ(LauncherWindow::selectAssetDirectory(&m_game), previous);
        EXPECT_EQ(answer.count(), 1);
        EXPECT_EQ(title, "Select an asset directory");
        if (c.withPrevious) {
            EXPECT_EQ(start, QDir(previous).absolutePath());
        }
        EXPECT_EQ(storedPath(), previous);
    }
}

TEST_F(AssetDirectoryTest, NoStoredPathAsksAndChoosingStoresAndListsTheZones)
{
    ASSERT_TRUE(ZoneAssets::write(m_assets.path()));
    // With no asset path the list holds the blank entry alone, so the 3 at the end shows that the
    // chosen directory was read.
    ASSERT_EQ(m_game.zones()->size(), 1);
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    ModalAnswer<QFileDialog> answer([&](QFileDialog *d) {
        mode = d->fileMode();
        d->setDirectory(m_assets.path());
        chooseFile(d, m_assets.path());
        // QFileDialog overrides accept() as a protected method, so the call goes through QDialog,
        // where it is public; being virtual, it still runs the file dialog's own version.
        static_cast<QDialog *>(d)->accept();
    });
    const QString chosen = LauncherWindow::loadAssetDirectory(&m_game);
    EXPECT_EQ(answer.count(), 1);
    EXPECT_EQ(mode, QFileDialog::Directory);
    // Canonical paths resolve symbolic links, through which a temporary directory is reached on
    // some systems.
    EXPECT_EQ(QDir(chosen).canonicalPath(), QDir(m_assets.path()).canonicalPath());
    EXPECT_EQ(storedPath(), chosen);
    // The blank entry and the directory's two zones.
    EXPECT_EQ(m_game.zones()->size(), 3);
}

TEST_F(AssetDirectoryTest, TheLauncherAsksUnlessTheStoredPathHoldsAZone)
{
    ASSERT_TRUE(ZoneAssets::write(m_assets.path()));
    struct Case
    {
        const char *name;
        QString stored;
        int dialogs;
    };
    // m_previous exists but stays empty, so the second case asks although its path is valid.
    for (const Case &c :
         {Case{"a zone archive", m_assets.path(), 0}, Case{"no zone archive", m_previous.path(), 1},
          Case{"no stored path", QString(), 1}}) {
        SCOPED_TRACE(c.name);
        m_game.setAssetPath(c.stored);
        ModalAnswer<QFileDialog> answer([](QFileDialog *d) { d->reject(); });
        EXPECT_EQ(LauncherWindow::ensureAssetDirectory(&m_game), c.stored);
        EXPECT_EQ(answer.count(), c.dialogs);
    }
}

} // namespace
