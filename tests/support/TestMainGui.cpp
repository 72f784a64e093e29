#include "tests/support/GLTestContext.h"
#include "tests/support/TestHome.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>

// Widget and OpenGL tests need a full application object and a display.
int main(int argc, char **argv)
{
    const TestHome home;
    if (!home.isValid()) {
        std::fputs("tests: cannot make a temporary home folder\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    GLTestContext::pinDriver();
    return result;
}
