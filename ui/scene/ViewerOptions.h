#ifndef TARVANE_UI_SCENE_VIEWEROPTIONS_H
#define TARVANE_UI_SCENE_VIEWEROPTIONS_H

#include <QSize>
#include <QString>

class CommandLine;

// The options both viewers take: an asset directory for this run only, the window's size and
// a picture of the first complete frame.
struct ViewerOptions
{
    QString assets;
    // Invalid: the window opens maximised.
    QSize size;
    QString screenshot;

    static void addTo(CommandLine &line);
    // False, with the problem recorded in line, for a bad value.
    bool read(CommandLine &line);
};

#endif
