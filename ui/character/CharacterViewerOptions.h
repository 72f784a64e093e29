#ifndef TARVANE_UI_CHARACTER_CHARACTERVIEWEROPTIONS_H
#define TARVANE_UI_CHARACTER_CHARACTERVIEWEROPTIONS_H

#include "ui/scene/ViewerOptions.h"

#include <QString>
#include <QStringList>

class CommandLine;

// The character viewer's command line.
struct CharacterViewerOptions : ViewerOptions
{
    static const char *const PROGRAM;
    static const char *const DEFAULT_ARCHIVE;
    static const char *const IDLE_ANIMATION;

    // Empty: the asset directory's DEFAULT_ARCHIVE, when there is one.
    QString archive;
    // The model's name in its pack; empty for the first model of the list.
    QString model;
    // -1 for the model's own skin.
    int skin = -1;
    QString animation = IDLE_ANIMATION;

    // False when the program ends here, with line's exit code and texts.
    bool parse(const QStringList &arguments, CommandLine &line);
};

#endif
