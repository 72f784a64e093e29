#include <QCoreApplication>

#include <gtest/gtest.h>

// Tests run inside a Qt application object, as the programs do, so that
// QObject machinery, resources and codecs behave as they do in production.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
