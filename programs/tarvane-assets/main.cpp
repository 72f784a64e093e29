#include "core/cli/CommandLine.h"
#include "programs/tarvane-assets/AssetTool.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <memory>

int main(int argc, char **argv)
{
    // Checking zones uploads them to an OpenGL context, which takes a graphical application;
    // without a display it starts offscreen and says what is missing.
    const bool graphical =
        AssetTool::commandOf(CommandLine::arguments(argc, argv).mid(1)) == QLatin1String("check");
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
