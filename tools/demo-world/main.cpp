/*
 * Turns the one DIR argument into a demo world on disk: the command line is checked, the folder
 * made and DemoWorld writes into it, and a failure in either of the last two steps goes to
 * standard error with exit code 1.
 */
#include "core/cli/CommandLine.h"
#include "tools/demo-world/DemoWorld.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CommandLine line(QStringLiteral("tarvane-demo-world"),
                     QStringLiteral("Writes the demo world's asset directory into DIR."));
    line.addPositional(QStringLiteral("DIR"),
                       QStringLiteral("The folder to write, made if needed."),
                       QStringLiteral("DIR"));
    // fail() runs only after a successful parse with a wrong argument count.
    if (!line.parse(app.arguments()) || (line.parser().positionalArguments().size() != 1 &&
                                         !line.fail(QStringLiteral("give exactly one DIR")))) {
        line.print();
        return line.exitCode();
    }
    const QString dir = line.parser().positionalArguments().first();
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "tarvane-demo-world: cannot create the folder '%s'\n",
                     qPrintable(dir));
        return 1;
    }
    DemoWorld world(dir);
    if (!world.write()) {
        std::fprintf(stderr, "tarvane-demo-world: %s\n", qPrintable(world.error()));
        return 1;
    }
    return 0;
}
