#include "tools/sample/SampleAssets.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2 || arguments.at(1).startsWith(QLatin1Char('-'))) {
        std::fputs("Usage: tarvane-sample-assets OUTDIR\n"
                   "Writes OUTDIR/sample.s3d, a small archive with sample.wld in it.\n",
                   arguments.size() == 2 && arguments.at(1) == QLatin1String("--help") ? stdout
                                                                                       : stderr);
        return arguments.size() == 2 && arguments.at(1) == QLatin1String("--help") ? 0 : 2;
    }
    const QString directory = arguments.at(1);
    if (!SampleAssets::writeSampleArchive(directory)) {
        std::fprintf(stderr, "tarvane-sample-assets: cannot write '%s'\n",
                     qPrintable(QDir(directory).filePath(QStringLiteral("sample.s3d"))));
        return 1;
    }
    return 0;
}
