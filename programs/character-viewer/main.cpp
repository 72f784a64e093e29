#include "core/cli/CommandLine.h"
#include "game/core/Game.h"
#include "ui/character/CharacterViewerOptions.h"
#include "ui/character/CharacterViewerStart.h"
#include "ui/character/CharacterViewerWindow.h"
#include "ui/export/CharacterExportMenu.h"
#include "ui/scene/SceneViewport.h"

#include <QApplication>

#include <cstdio>

// Shows the character models of the archives that the user opens in the window.
int main(int argc, char **argv)
{
    // Parsed before the application exists, so that --help and --version need no display.
    CommandLine line(CharacterViewerOptions::PROGRAM,
                     "Shows the animated character models of character archives.");
    CharacterViewerOptions options;
    if (!options.parse(CommandLine::arguments(argc, argv), line)) {
        line.print();
        return line.exitCode();
    }
    QApplication app(argc, argv);
    SceneViewport::setDefaultFormat();

    Game game;
    CharacterViewerWindow window(&game);
    // The window owns its export entry.
    new CharacterExportMenu(&window);
    CharacterViewerStart start(&window, options);
    QObject::connect(&start, &CharacterViewerStart::finished, [](int code, const QString &message) {
        if (!message.isEmpty())
            std::fprintf(stderr, "%s: %s\n", CharacterViewerOptions::PROGRAM, qPrintable(message));
        QCoreApplication::exit(code);
    });
    start.start();
    return app.exec();
}
