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

    // An address; a host name is looked up while parsing.
    QString host;
    // 0 when not given.
    int port = 0;
    QString user;

    // False when the program ends here, with line's exit code and texts.
    bool parse(const QStringList &arguments, CommandLine &line);
    // Before anything asks for an asset directory: uses the given one for this run.
    void useAssets(Game *game) const;
    // Fills the login page; with a screenshot, call it once the window is shown: it writes
    // the page and ends the program.
    void apply(LauncherWindow *window) const;

    // The address of a host given by name or address; empty, with the problem, when there
    // is none.
    static QString resolveHost(const QString &name, QString *problem);
};

#endif
