#include "tests/support/TestHome.h"

#include <QApplication>
#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdio>

#include <dlfcn.h>
#include <link.h>

namespace {

// Mesa's driver is unloaded when the display closes, with data still in use. Kept
// loaded, the leak checker sees that data as reachable, instead of reporting it
// under frames of a module that is gone.
int pinDriverModule(struct dl_phdr_info *info, size_t, void *)
{
    const QByteArray name(info->dlpi_name);
    if (name.contains("/dri/") || name.contains("libGLX_mesa"))
        dlopen(name.constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

} // namespace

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
    dl_iterate_phdr(pinDriverModule, nullptr);
    return result;
}
