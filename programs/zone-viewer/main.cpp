#include "game/core/Game.h"
#include "game/pack/GamePacks.h"
#include "ui/launcher/LauncherWindow.h"
#include "ui/scene/SceneViewport.h"
#include "ui/zone/ZoneViewerWindow.h"

#include <QApplication>
#include <QDir>

namespace {

// The sky and the packs every zone shares; the zones themselves are opened from the window.
// A missing file only leaves its pack out.
void loadSharedAssets(Game &game)
{
    const QDir dir(LauncherWindow::loadAssetDirectory(&game));
    game.loadSky(dir.path());
    GamePacks *packs = game.packs();
    packs->loadBuiltinOjects(dir.path());
    packs->loadCharacters(dir.absoluteFilePath("global_chr.s3d"), QString(), true);
    packs->loadObjects(dir.absoluteFilePath("gequip.s3d"), QString());
    packs->loadObjects(dir.absoluteFilePath("gequip5.s3d"), QString());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    SceneViewport::setDefaultFormat();

    Game game;
    ZoneViewerWindow window(&game);
    loadSharedAssets(game);
    window.setWindowState(Qt::WindowMaximized);
    window.show();
    app.exec();
    return 0;
}
