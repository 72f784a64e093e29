#include "game/core/Game.h"
#include "ui/character/CharacterViewerWindow.h"

#include <QApplication>
#include <QGLFormat>

// Shows the character models of the archives that the user opens in the window.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QGLFormat format;
    format.setAlpha(true);
    format.setSampleBuffers(true);
    format.setSwapInterval(0);
    QGLFormat::setDefaultFormat(format);

    Game game;
    CharacterViewerWindow window(&game);
    window.setWindowState(Qt::WindowMaximized);
    window.show();
    app.exec();
    return 0;
}
