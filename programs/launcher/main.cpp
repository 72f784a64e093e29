#include "core/cli/CommandLine.h"
#include "core/log/Log.h"
#include "game/core/Game.h"
#include "network/Launcher.h"
#include "ui/launcher/LauncherOptions.h"
#include "ui/launcher/LauncherWindow.h"
#include "ui/scene/SceneViewport.h"
#include "ui/zone/ZoneViewerWindow.h"

#include <QApplication>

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
    QApplication app(argc, argv);
    SceneViewport::setDefaultFormat();

    Log log;
    Launcher launcher(&log);
    Game game(&log, &launcher);
    LauncherWindow::ensureAssetDirectory(&game);
    ZoneViewerWindow zoneWindow(&game);
    zoneWindow.setWindowState(Qt::WindowMaximized);
    LauncherWindow launcherWindow(&game);
    launcherWindow.show();
    options.apply(&game, &launcherWindow);
    return app.exec();
}
