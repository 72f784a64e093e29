#include "tools/demo-world/DemoWorld.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tarvane-demo-world DIR\n");
        return 2;
    }
    if (!QDir().mkpath(args[1])) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(args[1]));
        return 1;
    }
    DemoWorld world(args[1]);
    if (!world.write()) {
        std::fprintf(stderr, "%s\n", qPrintable(world.error()));
        return 1;
    }
    return 0;
}
