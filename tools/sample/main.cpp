/*
 * Command-line front end for SampleAssets. It takes one output folder, lets writeSampleArchive()
 * create it and fill in the archive, and returns 1 with the full target path on stderr if that
 * fails.
 */
#include "core/cli/CommandLine.h"
#include "tools/sample/SampleAssets.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CommandLine line(
        QStringLiteral("tarvane-sample-assets"),
        QStringLiteral("Writes OUTDIR/sample.s3d, a small archive with sample.wld in it."));
    line.addPositional(QStringLiteral("OUTDIR"), QStringLiteral("The folder to write into."),
                       QStringLiteral("OUTDIR"));
    // A parse failure skips the count check; a wrong count goes through fail(), so both end in the
    // same print and exit code.
    if (!line.parse(app.arguments()) || (line.parser().positionalArguments().size() != 1 &&
                                         !line.fail(QStringLiteral("give exactly one OUTDIR")))) {
        line.print();
        return line.exitCode();
    }
    const QString directory = line.parser().positionalArguments().first();
    if (!SampleAssets::writeSampleArchive(directory)) {
        std::fprintf(stderr, "tarvane-sample-assets: cannot write '%s'\n",
                     qPrintable(QDir(directory).filePath(QStringLiteral("sample.s3d"))));
        return 1;
    }
    return 0;
}
