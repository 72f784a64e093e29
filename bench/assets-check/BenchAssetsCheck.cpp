// Times "check" on each zone of an asset directory: the command as a whole per iteration, and
// the zone's own load and upload as the command reports it. The reference, measured in the
// same run, is inflating every file of the zone's archives: the floor any load has to pay.
// The directory is --assets=DIR, else $TARVANE_BENCH_ASSETS, else a demo world written for
// the run.

#include "core/catalogue/ZoneInfo.h"
#include "core/pfs/PFSArchive.h"
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/fragments/RegionFragment.h"
#include "programs/tarvane-assets/ZoneCheck.h"
#include "tests/support/ArchiveInflate.h"
#include "tools/demo-world/DemoWorld.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Chosen once in main, before any benchmark is registered; checkZone and regionFragments only read
// it. Empty means that no source has supplied a directory yet.
QString g_assets;

// Regions of the zone's main WLD file, counted apart from the zone code.
int regionFragments(const QString &zone)
{
    PFSArchive archive(QDir(g_assets).filePath(zone + QLatin1String(".s3d")));
    std::unique_ptr<WLDData> wld(WLDData::fromArchive(&archive, zone + QLatin1String(".wld")));
    // An archive without a readable WLD gives -1. The count taken from the report is matched as
    // digits only, so it can't equal -1 and checkZone ends in an error.
    return wld ? wld->table()->byClass<RegionFragment>().count() : -1;
}

void checkZone(benchmark::State &state, const QString &zone)
{
    // Multiline mode lets ^ and $ match at the ends of one report line instead of the whole text.
    // A line such as "name, ok, regions 12, ..., 34 ms", with tabs for the commas, captures 12 and
    // 34.
    static const QRegularExpression okLine("^\\S+\tok\tregions (\\d+)\t.*\t(\\d+) ms$",
                                           QRegularExpression::MultilineOption);
    double zoneMs = 0;
    int regions = 0;
    for (auto _ : state) {
        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        ZoneCheck check(&out, &err);
        check.setProgress(false);
        QString problem;
        // Success is judged from the report text in out, so the result of run and problem are not
        // consulted.
        check.run({g_assets, zone}, &problem);
        const QString text = QString::fromUtf8(out.data());
        const QRegularExpressionMatch match = okLine.match(text);
        // One zone per iteration, and it must have loaded.
        if (!match.hasMatch() || !text.startsWith(zone + QLatin1Char('\t'))) {
            state.SkipWithError(qPrintable(zone + QLatin1String(" did not load: ") + text));
            return;
        }
        regions = match.captured(1).toInt();
        zoneMs += match.captured(2).toDouble();
    }
    // Compared after the loop, so that opening the archive a second time adds nothing to the
    // measured iterations. It is the last iteration's count that is checked.
    if (regions != regionFragments(zone)) {
        state.SkipWithError("the region count does not match the zone's WLD file");
        return;
    }
    // At least three passes, so that a slow zone run for a single iteration still gets an averaged
    // reference; ten iterations give ten passes.
    const int passes = std::max<int>(3, int(state.iterations()));
    QElapsedTimer timer;
    timer.start();
    qint64 bytes = 0;
    for (int i = 0; i < passes; i++)
        bytes += inflateZoneArchives(g_assets, zone);
    benchmark::DoNotOptimize(bytes);
    // Nanoseconds to milliseconds, then per pass: 90,000,000 ns over 3 passes is 30 ms.
    const double inflateMs = double(timer.nsecsElapsed()) / 1e6 / passes;
    const double meanZoneMs = zoneMs / double(state.iterations());
    state.counters["regions"] = regions;
    state.counters["zone load+upload (ms)"] = meanZoneMs;
    state.counters["inflate archives (ms)"] = inflateMs;
    state.counters["zone / inflate"] = inflateMs > 0 ? meanZoneMs / inflateMs : 0;
}

// Keeps catalogue order and takes a zone only if its main archive is a file in dir. A short name
// listed twice in the catalogue is kept once, so it is not benchmarked twice.
QStringList zonesOf(const QString &dir)
{
    QStringList zones;
    for (int i = 0; i < ZoneInfo::totalZones(); i++) {
        ZoneInfo info;
        if (info.findByIndex(i) && !zones.contains(info.shortName) &&
            QFileInfo(QDir(dir).filePath(info.shortName + QLatin1String(".s3d"))).isFile())
            zones.append(info.shortName);
    }
    return zones;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir settings;
    // Set before any benchmark runs, so that user-scope INI settings resolve to a temporary
    // directory and not to the user's own.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

    std::vector<char *> args;
    for (int i = 0; i < argc; i++) {
        // The prefix is 9 characters long, so argv[i] + 9 is the bare path. The option is held
        // back from args because the benchmark library parses those.
        if (std::strncmp(argv[i], "--assets=", 9) == 0)
            g_assets = QFile::decodeName(argv[i] + 9);
        else
            args.push_back(argv[i]);
    }
    if (g_assets.isEmpty())
        g_assets = qEnvironmentVariable("TARVANE_BENCH_ASSETS");
    // Declared at main's scope because the directory is deleted with this object, and the
    // benchmarks read from it until the end.
    QTemporaryDir demo;
    if (g_assets.isEmpty()) {
        DemoWorld world(demo.path());
        if (!world.write()) {
            std::fprintf(stderr, "cannot write the demo world: %s\n", qPrintable(world.error()));
            return 1;
        }
        g_assets = demo.path();
    }
    const QStringList zones = zonesOf(g_assets);
    if (zones.isEmpty()) {
        std::fprintf(stderr, "no zone of the catalogue in %s\n", qPrintable(g_assets));
        return 1;
    }
    for (const QString &zone : zones) {
        // The lambda runs later, inside RunSpecifiedBenchmarks, and so carries its own copy of the
        // zone name.
        benchmark::RegisterBenchmark(("BM_CheckZone/" + zone.toStdString()).c_str(),
                                     [zone](benchmark::State &state) { checkZone(state, zone); })
            ->Unit(benchmark::kMillisecond);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Tasks still in the global pool must end before main returns and destroys the application and
    // the temporary directories.
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}
