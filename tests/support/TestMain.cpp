#include "tests/support/TestHome.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>

// Tests run inside a Qt application object, as the programs do, so that
// QObject machinery, resources and codecs behave as they do in production.
int main(int argc, char **argv)
{
    const TestHome home;
    if (!home.isValid()) {
        std::fputs("tests: cannot make a temporary home folder\n", stderr);
        return 1;
    }
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
