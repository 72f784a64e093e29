#include "programs/tarvane-assets/AssetTool.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    // Checking zones uploads them to an OpenGL context, which takes a graphical application;
    // without a display it starts offscreen and says what is missing.
    int command = 1;
    while (command < argc && qstrcmp(argv[command], "--strict") == 0)
        command++;
    while (command + 1 < argc && qstrcmp(argv[command], "--memory-limit") == 0)
        command += 2;
    const bool graphical = command < argc && qstrcmp(argv[command], "check") == 0;
    if (graphical && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app(graphical ? new QGuiApplication(argc, argv)
                                                    : new QCoreApplication(argc, argv));
    QFile out;
    QFile err;
    out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    AssetTool tool(&out, &err);
    const int result = tool.run(app->arguments().mid(1));
    out.close();
    err.close();
    return result;
}
