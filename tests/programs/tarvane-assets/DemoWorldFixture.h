#ifndef TARVANE_TESTS_PROGRAMS_TARVANE_ASSETS_DEMOWORLDFIXTURE_H
#define TARVANE_TESTS_PROGRAMS_TARVANE_ASSETS_DEMOWORLDFIXTURE_H

#include "tools/demo-world/DemoWorld.h"

#include <QDir>
#include <QOpenGLContext>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A demo world written for each test, for the tool's commands that load zones and so need
// OpenGL; the tests damage its files on purpose.
class DemoWorldFixture : public testing::Test
{
public:
    void SetUp() override
    {
        QOpenGLContext context;
        if (!context.create())
            GTEST_SKIP() << "OpenGL tests skipped: no OpenGL context";
        ASSERT_TRUE(assets.isValid());
        DemoWorld world(assets.path());
        ASSERT_TRUE(world.write()) << world.error().toStdString();
    }

    QString file(const QString &name) const { return QDir(assets.path()).filePath(name); }

    QTemporaryDir assets;
};

#endif
