#ifndef TARVANE_UI_SCENE_PROGRESSELEMENT_H
#define TARVANE_UI_SCENE_PROGRESSELEMENT_H

#include <QString>

// A bar across the lower part of the view showing how far a piece of work has come, with the
// name of its current step above it.
struct ProgressElement
{
    QString text;
    // From 0 to 1; a negative value shows no bar.
    float fraction = -1.0f;

    bool isShown() const { return fraction >= 0.0f; }
};

#endif
