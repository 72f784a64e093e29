/*
 * Runs the viewer. A parse that returns false prints the command line's text and ends with its
 * exit code before any window exists. Otherwise the event loop runs until the start object's
 * finished signal passes an exit code, with any message going to standard error.
 */
#include "core/cli/CommandLine.h"
#include "game/core/Game.h"
#include "ui/export/ZoneExportMenu.h"
#include "ui/scene/SceneViewport.h"
#include "ui/zone/ZoneViewerOptions.h"
#include "ui/zone/ZoneViewerStart.h"
#include "ui/zone/ZoneViewerWindow.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Parsed before the application exists, so that --help and --version need no display.
    CommandLine line(ZoneViewerOptions::PROGRAM,
                     "Walks or flies through the zones of a local asset directory.");
    ZoneViewerOptions options;
    if (!options.parse(CommandLine::arguments(argc, argv), line)) {
        line.print();
        return line.exitCode();
    }
    QApplication app(argc, argv);
    SceneViewport::setDefaultFormat();

    // Declared before the window so that it is destroyed after it, since the window is given a
    // pointer to it.
    Game game;
    ZoneViewerWindow window(&game);
    // The window owns its export entry.
    new ZoneExportMenu(&window);
    ZoneViewerStart start(&window, options);
    QObject::connect(&start, &ZoneViewerStart::finished, [](int code, const QString &message) {
        if (!message.isEmpty())
            std::fprintf(stderr, "%s: %s\n", ZoneViewerOptions::PROGRAM, qPrintable(message));
        QCoreApplication::exit(code);
    });
    start.start();
    return app.exec();
}
