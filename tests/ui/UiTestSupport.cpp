#include "UiTestSupport.h"

#include "tests/support/GLTestContext.h"

#include <QOpenGLWidget>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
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
    void TearDown() override { m_dir.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

::testing::Environment *const privateSettings =
    ::testing::AddGlobalTestEnvironment(new PrivateSettingsEnvironment());

} // namespace

QString showWithGL(QWidget *window, QOpenGLWidget *viewport)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return "the window was never exposed";
    if (!viewport->isValid())
        return "no OpenGL context can be made for the widget";
    viewport->makeCurrent();
    GLTestContext::pinDriver();
    return QString();
}

bool paintFrame(QOpenGLWidget *viewport)
{
    QSignalSpy swapped(viewport, &QOpenGLWidget::frameSwapped);
    viewport->repaint();
    return !swapped.isEmpty() || swapped.wait(5000);
}

QImage paintAndGrab(QOpenGLWidget *viewport)
{
    viewport->repaint();
    return viewport->grabFramebuffer();
}

int countPixels(const QImage &image, const QRect &rect, bool inside,
                const std::function<bool(QRgb)> &test)
{
    int count = 0;
    for (int y = 0; y < image.height(); y++) {
        for (int x = 0; x < image.width(); x++) {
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
            colours.insert(qRgb(qRed(c) & 0xF0, qGreen(c) & 0xF0, qBlue(c) & 0xF0));
        }
    }
    return colours.size();
}
