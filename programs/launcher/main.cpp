#include "core/cli/CommandLine.h"
#include "core/log/Log.h"
#include "game/core/Game.h"
#include "network/launcher/Launcher.h"
#include "ui/launcher/LauncherOptions.h"
#include "ui/launcher/LauncherWindow.h"
#include "ui/scene/SceneViewport.h"
#include "ui/scene/ViewportScreenshot.h"
#include "ui/zone/ZoneViewerWindow.h"

#include <QApplication>

#include <cstdio>

// The online client: the launcher window walks through login, server and character
// selection; the zone window shows itself once the server puts the player in a zone.
int main(int argc, char **argv)
{
    CommandLine line(LauncherOptions::PROGRAM,
                     "Logs in to the game's servers and shows the zone the server picks.");
    LauncherOptions options;
    if (!options.parse(CommandLine::arguments(argc, argv), line)) {
        line.print();
        return line.exitCode();
    }
    const QString problem = options.screenshot.isEmpty()
                                ? QString()
                                : ViewportScreenshot::writeProblem(options.screenshot);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s: screenshot not written: %s\n", LauncherOptions::PROGRAM,
                     qPrintable(problem));
        return 1;
    }
    QApplication app(argc, argv);
    SceneViewport::setDefaultFormat();

    Log log;
    Launcher launcher(&log);
    Game game(&log, &launcher);
    // The command line first: a run given its asset directory, or taking a picture, asks
    // for none.
    options.useAssets(&game);
    if (options.assets.isEmpty() && options.screenshot.isEmpty())
        LauncherWindow::ensureAssetDirectory(&game);
    ZoneViewerWindow zoneWindow(&game);
    zoneWindow.setWindowState(Qt::WindowMaximized);
    LauncherWindow launcherWindow(&game);
    launcherWindow.show();
    options.apply(&launcherWindow);
    return app.exec();
}
