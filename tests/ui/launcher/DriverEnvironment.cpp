#include "tests/support/GLTestContext.h"

#include <QOpenGLWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The first window on the display loads the GL driver. Loaded once through a GL widget here,
// it stays loaded until exit, so that the leak checker can still name the driver's own
// allocations.
class DriverEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        QOpenGLWidget widget;
        widget.resize(16, 16);
        widget.show();
        if (QTest::qWaitForWindowExposed(&widget) && widget.isValid()) {
            widget.makeCurrent();
            GLTestContext::pinDriver();
        }
    }
};

testing::Environment *const driver = testing::AddGlobalTestEnvironment(new DriverEnvironment());

} // namespace
