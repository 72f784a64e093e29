#ifndef TARVANE_UI_LAUNCHER_LAUNCHEROPTIONS_H
#define TARVANE_UI_LAUNCHER_LAUNCHEROPTIONS_H

#include "ui/scene/ViewerOptions.h"

#include <QString>
#include <QStringList>

class CommandLine;
class Game;
class LauncherWindow;

// The launcher's command line: the login page's fields filled in, never the password.
struct LauncherOptions : ViewerOptions
{
    static const char *const PROGRAM;

    QString host;
    // 0 when not given.
    int port = 0;
    QString user;

    // False when the program ends here, with line's exit code and texts.
    bool parse(const QStringList &arguments, CommandLine &line);
    // Uses the asset directory for this run and fills the login page; with a screenshot,
    // call it once the window is shown: it writes the page and ends the program.
    void apply(Game *game, LauncherWindow *window) const;
};

#endif
