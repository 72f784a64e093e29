/*
 * Registers three command-line options and, once the line has been parsed, checks their values and
 * copies them into the struct, using the same names in both steps.
 */
#include "ui/scene/ViewerOptions.h"

#include "core/cli/CommandLine.h"

#include <QDir>
#include <QFileInfo>

void ViewerOptions::addTo(CommandLine &line)
{
    line.addOption({QStringLiteral("assets"),
                    QStringLiteral("Asset directory for this run; the stored one stays."),
                    QStringLiteral("DIR")});
    line.addOption(
        {QStringLiteral("size"),
         QStringLiteral(
             "Window size in pixels, for example 1280x720; the view is at least 640x480."),
         QStringLiteral("WxH")});
    line.addOption({QStringLiteral("screenshot"),
                    QStringLiteral("Writes the first complete frame to FILE as PNG and exits."),
                    QStringLiteral("FILE")});
}

// Checks the options in turn and stops at the first bad value, so fields read before it are
// already set when this returns false. An option that was not given leaves its field as it was.
bool ViewerOptions::read(CommandLine &line)
{
    if (line.isSet(QStringLiteral("assets"))) {
        assets = line.value(QStringLiteral("assets"));
        if (assets.isEmpty() || !QFileInfo(assets).isDir())
            return line.fail(QStringLiteral("--assets: no directory '%1'").arg(assets));
        // Made absolute so that a later change of the working directory does not redirect it.
        assets = QDir(assets).absolutePath();
    }
    if (line.isSet(QStringLiteral("size")) &&
        !CommandLine::parseSize(line.value(QStringLiteral("size")), &size))
        return line.fail(QStringLiteral("--size takes WxH, for example 1280x720, not '%1'")
                             .arg(line.value(QStringLiteral("size"))));
    if (line.isSet(QStringLiteral("screenshot"))) {
        screenshot = line.value(QStringLiteral("screenshot"));
        if (screenshot.isEmpty())
            return line.fail(QStringLiteral("--screenshot needs a file name"));
    }
    return true;
}
