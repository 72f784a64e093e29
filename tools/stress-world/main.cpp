/*
 * Turns a scale and one directory into a single StressWorld::write call. The whole command line is
 * checked first, so nothing is made on disk until both the scale and DIR are accepted.
 * Command-line errors end with the exit code that CommandLine holds, while a folder or file that
 * cannot be written ends with a message on standard error and code 1.
 */
#include "core/cli/CommandLine.h"
#include "tools/stress-world/StressWorld.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CommandLine line(
        QStringLiteral("tarvane-stress-world"),
        QString("Writes an asset directory around one large zone, to try the programs at the size "
                "of a real install: at scale 1 the zone has about 4,000 terrain regions, 600 "
                "materials over 400 textures, 3,000 placed objects of 200 models, 100 lights, 50 "
                "sound triggers and 40 characters with 30 animations each. Regions, placed "
                "objects and lights grow with the scale (1 to %1). The shared archives and the "
                "two zones of the demo world are written beside it. The zone's short name is "
                "the last line printed.")
            .arg(StressWorld::MAX_SCALE));
    line.addOption(
        {QStringLiteral("scale"),
         QString("Grows the zone K-fold (1 to %1, default 1).").arg(StressWorld::MAX_SCALE),
         QStringLiteral("K")});
    line.addPositional(QStringLiteral("DIR"),
                       QStringLiteral("The asset directory to write; made when missing."),
                       QStringLiteral("DIR"));
    if (!line.parse(app.arguments())) {
        line.print();
        return line.exitCode();
    }
    int k = 1;
    if (line.isSet(QStringLiteral("scale"))) {
        // toInt clears ok for text that is not a whole number or does not fit an int, so "abc" and
        // "2.5" are refused here just as 0 and 17 are by the range test.
        bool ok = false;
        k = line.value(QStringLiteral("scale")).toInt(&ok);
        if (!ok || k < 1 || k > StressWorld::MAX_SCALE) {
            line.fail(QStringLiteral("--scale takes a whole number from 1 to %1, not '%2'")
                          .arg(StressWorld::MAX_SCALE)
                          .arg(line.value(QStringLiteral("scale"))));
            line.print();
            return line.exitCode();
        }
    }
    if (line.parser().positionalArguments().size() != 1) {
        line.fail(QStringLiteral("give exactly one DIR"));
        line.print();
        return line.exitCode();
    }
    const QString dir = line.parser().positionalArguments().first();
    // mkpath also succeeds when the folder already exists, so a second run goes on to write into
    // the same directory.
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "tarvane-stress-world: cannot create the folder '%s'\n",
                     qPrintable(dir));
        return 1;
    }
    StressWorld world(dir, StressWorld::sizeAt(k));
    if (!world.write()) {
        std::fprintf(stderr, "tarvane-stress-world: %s\n", qPrintable(world.error()));
        return 1;
    }
    // Reached only after a complete write, so a script that takes the last line gets a zone name
    // only when there is a zone to open.
    std::printf("%d regions at scale %d\n%s\n", world.regionCount(), k,
                qPrintable(StressWorld::zoneName()));
    return 0;
}
