#ifndef TARVANE_UI_ZONE_CHARACTERTAG_H
#define TARVANE_UI_ZONE_CHARACTERTAG_H

#include <QString>

// A character's name drawn over the frame, centred on (x, y) in widget pixels.
struct CharacterTag
{
    QString text;
    double x = 0.0;
    double y = 0.0;
    // Point size: smaller the farther away the character is.
    float size = 0.0f;
};

#endif
