/*
 * Gives UI tests a private settings location and helpers to show a viewport with a GL context,
 * render it and read pixels back. The environment object registers itself during static
 * initialisation, so googletest runs its SetUp before the first test. A test calls showWithGL
 * first and goes on if the returned string is empty; an image from paintAndGrab can then go to the
 * two counting functions.
 */
#include "UiTestSupport.h"

#include "tests/support/GLTestContext.h"
#include "tests/support/WaitUntil.h"
#include "ui/scene/SceneViewport.h"

#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Keeps every test away from the user's own settings.
class PrivateSettingsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        m_dir = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->path());
    }
    // Destroying the QTemporaryDir also deletes the directory and the settings files in it.
    void TearDown() override { m_dir.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

::testing::Environment *const privateSettings =
    ::testing::AddGlobalTestEnvironment(new PrivateSettingsEnvironment());

} // namespace

QString showWithGL(QWidget *window, SceneViewport *viewport)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return "the window was never exposed";
    // The view's own native window is exposed after the one around it.
    if (!waitUntil([&] { return viewport->isValid() && viewport->viewExposed(); }))
        return viewport->isValid() ? "the view was never exposed"
                                   : "no OpenGL context can be made for the view";
    viewport->makeCurrent();
    GLTestContext::pinDriver();
    return QString();
}

bool paintFrame(SceneViewport *viewport)
{
    return viewport->renderNow();
}

QImage paintAndGrab(SceneViewport *viewport)
{
    return viewport->grabFramebuffer();
}

int countPixels(const QImage &image, const QRect &rect, bool inside,
                const std::function<bool(QRgb)> &test)
{
    int count = 0;
    for (int y = 0; y < image.height(); y++) {
        for (int x = 0; x < image.width(); x++) {
            // With inside false the comparison picks the pixels the rectangle does not contain, so
            // one loop serves both cases.
            if (rect.contains(x, y) == inside && test(image.pixel(x, y)))
                count++;
        }
    }
    return count;
}

int coarseColourCount(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            const QRgb c = image.pixel(x, y);
            // The mask drops the low four bits of a channel: 0x31 and 0x3E both become 0x30 and
            // count once, while 0x3F and 0x40 stay apart.
            colours.insert(qRgb(qRed(c) & 0xF0, qGreen(c) & 0xF0, qBlue(c) & 0xF0));
        }
    }
    return colours.size();
}
