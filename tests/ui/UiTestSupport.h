#ifndef TARVANE_TESTS_UI_UITESTSUPPORT_H
#define TARVANE_TESTS_UI_UITESTSUPPORT_H

#include <QImage>
#include <QString>

#include <functional>

class QWidget;
class SceneViewport;

// Shows the window and waits until it is on screen; returns why not, or an empty string when
// the viewport inside it has a GL context.
QString showWithGL(QWidget *window, SceneViewport *viewport);

// Paints the viewport and returns once the frame is on screen.
bool paintFrame(SceneViewport *viewport);

// Paints the viewport now and reads its frame back.
QImage paintAndGrab(SceneViewport *viewport);

// Pixels of the image inside the rectangle (or outside it) that match the test.
int countPixels(const QImage &image, const QRect &rect, bool inside,
                const std::function<bool(QRgb)> &test);

// Different colours in the image, counted coarsely (on a 4-pixel grid, 16 levels a channel)
// so that noise does not count.
int coarseColourCount(const QImage &image);

#endif
