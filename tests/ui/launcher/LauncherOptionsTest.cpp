/*
 * Parses a command line into LauncherOptions and checks that the login fields and the game's asset
 * directory follow it, while the password and the stored asset path keep the values they had
 * before.
 */
#include "ClientRig.h"

#include "core/cli/CommandLine.h"
#include "ui/launcher/LauncherOptions.h"
#include "ui/launcher/LauncherWindow.h"
#include "ui/launcher/LoginWidget.h"

#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(LauncherOptionsTest, FillTheLoginPageAndServeTheRunsAssetDirectory)
{
    ClientRig rig;
    LauncherWindow window(rig.game.get());
    QTemporaryDir assets;
    ASSERT_TRUE(assets.isValid());
    // Both values are read before the options are applied, so that the checks at the end have the
    // untouched state to compare with.
    const QString stored = rig.game->settings()->value("assetPath").toString();
    const QString password = window.loginPage()->passwordEdit()->text();

    CommandLine line(LauncherOptions::PROGRAM, "test");
    LauncherOptions options;
    ASSERT_TRUE(options.parse({LauncherOptions::PROGRAM, "--assets", assets.path(), "--host",
                               "localhost", "--port", "6000", "--user", "tester"},
                              line));
    options.useAssets(rig.game.get());
    options.apply(&window);

    LoginWidget *login = window.loginPage();
    // A host name reaches the login page as its address.
    EXPECT_EQ(login->hostEdit()->text(), QString("127.0.0.1"));
    EXPECT_EQ(login->portEdit()->text(), QString("6000"));
    EXPECT_EQ(login->userEdit()->text(), QString("tester"));
    // The password only ever comes from the window or the keychain.
    EXPECT_EQ(login->passwordEdit()->text(), password);
    EXPECT_EQ(rig.game->assetPath(), assets.path());
    // The path in use and the stored one are checked apart: assetPath() gives the temporary
    // directory, but the settings must still hold the old value.
    EXPECT_EQ(rig.game->settings()->value("assetPath").toString(), stored);
}

} // namespace
