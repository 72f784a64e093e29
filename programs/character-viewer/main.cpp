#include "game/core/Game.h"
#include "ui/character/CharacterViewerWindow.h"
#include "ui/scene/SceneViewport.h"

#include <QApplication>

// Shows the character models of the archives that the user opens in the window.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    SceneViewport::setDefaultFormat();

    Game game;
    CharacterViewerWindow window(&game);
    window.setWindowState(Qt::WindowMaximized);
    window.show();
    app.exec();
    return 0;
}
