/*
 * Parses a scale and one target directory, creates the directory, and has StressWorld fill it. A
 * bad command line ends with status 2, a directory or file that cannot be written with status 1,
 * both on stderr. On success stdout gets the region count, then the zone name.
 */
#include "tools/stress-world/StressWorld.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QString("Writes an asset directory around one large zone, to try the programs at the size "
                "of a real install: at scale 1 the zone has about 4,000 terrain regions, 600 "
                "materials over 400 textures, 3,000 placed objects of 200 models, 100 lights, 50 "
                "sound triggers and 40 characters with 30 animations each. Regions, placed "
                "objects and lights grow with the scale (1 to %1). The shared archives and the "
                "two zones of the demo world are written beside it. The zone's short name is "
                "the last line printed.")
            .arg(StressWorld::MAX_SCALE));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption scale(
        "scale", QString("Grows the zone K-fold (1 to %1, default 1).").arg(StressWorld::MAX_SCALE),
        "K", "1");
    parser.addOption(scale);
    parser.addPositionalArgument("DIR", "The asset directory to write; made when missing.");
    // parse() reports a bad option here instead of exiting as process() would, so the status stays
    // 2 and the help follows the error.
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(parser.errorText()),
                     qPrintable(parser.helpText()));
        return 2;
    }
    // Comes before the argument check, so asking for help works without DIR.
    if (parser.isSet(help)) {
        std::printf("%s", qPrintable(parser.helpText()));
        return 0;
    }
    bool ok = false;
    const int k = parser.value(scale).toInt(&ok);
    // toInt() gives 0 and clears ok for text such as "4x"; k is bounded here because sizeAt()
    // takes only 1 to MAX_SCALE.
    if (parser.positionalArguments().size() != 1 || !ok || k < 1 || k > StressWorld::MAX_SCALE) {
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        return 2;
    }
    const QString dir = parser.positionalArguments().first();
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "Could not create %s\n", qPrintable(dir));
        return 1;
    }
    StressWorld world(dir, StressWorld::sizeAt(k));
    if (!world.write()) {
        std::fprintf(stderr, "%s\n", qPrintable(world.error()));
        return 1;
    }
    // The zone name must stay the last line, as the help text promises.
    std::printf("%d regions at scale %d\n%s\n", world.regionCount(), k,
                qPrintable(StressWorld::zoneName()));
    return 0;
}
