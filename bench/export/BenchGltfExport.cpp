// Time to export a zone as binary glTF, loading included, with the bytes written per second.
// Without options it exports the demo valley, written into a temporary directory first:
//   bench_export [--assets=DIR --zone=SHORT] [--instancing] [--goal=SECONDS]
//                [benchmark options]
// The reference, timed in the same run, writes the same number of bytes to a file in one go.
// peak_rss_MiB is the process's peak resident memory, the demo world's writing included.

#include "export/GltfZoneExporter.h"
#include "tools/demo-world/DemoWorld.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <sys/resource.h>

namespace {

struct Options
{
    QString assets;
    QString zone;
    double goal = 0.5;
    bool instancing = false;
};

Options options;
QTemporaryDir *scratch = nullptr;

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// One plain write of that many bytes to a new file.
double referenceSeconds(qint64 bytes, const QString &path)
{
    const QByteArray data(int(bytes), 'x');
    double best = 1e9;
    for (int i = 0; i < 5; i++) {
        const auto start = std::chrono::steady_clock::now();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(data) != data.size() || !file.flush())
            return 0.0;
        file.close();
        best = std::min(best, seconds(std::chrono::steady_clock::now() - start));
    }
    return best;
}

void BM_ExportZone(benchmark::State &state)
{
    const QString path = QDir(scratch->path()).filePath("zone.glb");
    GltfZoneExporter exporter;
    GltfZoneExporter::Options exportOptions;
    exportOptions.instancing = options.instancing;
    qint64 bytes = 0;
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!exporter.exportZone(options.assets, options.zone, path, exportOptions)) {
            state.SkipWithError(exporter.error().toUtf8().constData());
            return;
        }
        total += seconds(std::chrono::steady_clock::now() - start);
        bytes = exporter.summary().bytes;
    }
    // What the exporter says it wrote is what is on disk.
    if (bytes != QFileInfo(path).size()) {
        state.SkipWithError("the byte count differs from the file's size");
        return;
    }
    const double perExport = total / double(state.iterations());
    const double reference = referenceSeconds(bytes, QDir(scratch->path()).filePath("ref.bin"));
    state.SetBytesProcessed(int64_t(bytes) * int64_t(state.iterations()));
    state.counters["s_per_export"] = perExport;
    state.counters["goal_s"] = options.goal;
    state.counters["file_bytes"] = double(bytes);
    state.counters["objects"] = exporter.summary().objects;
    state.counters["regions"] = exporter.summary().regions;
    state.counters["ref_write_s"] = reference;
    state.counters["x_ref_write"] = reference > 0.0 ? perExport / reference : 0.0;
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ExportZone)->Unit(benchmark::kMillisecond)->UseRealTime();

// Takes this program's options out of the arguments, leaving the benchmark's.
void parseOptions(int &argc, char **argv)
{
    int kept = 1;
    for (int i = 1; i < argc; i++) {
        const std::string argument = argv[i];
        auto value = [&argument](const char *name) -> const char * {
            const size_t length = std::strlen(name);
            return argument.compare(0, length, name) == 0 ? argument.c_str() + length : nullptr;
        };
        if (const char *v = value("--assets="))
            options.assets = QString::fromLocal8Bit(v);
        else if (const char *v = value("--zone="))
            options.zone = QString::fromLocal8Bit(v);
        else if (const char *v = value("--goal="))
            options.goal = std::atof(v);
        else if (argument == "--instancing")
            options.instancing = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    parseOptions(argc, argv);
    QTemporaryDir dir;
    scratch = &dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    if (options.assets.isEmpty()) {
        options.assets = QDir(dir.path()).filePath("demo-world");
        QDir().mkpath(options.assets);
        DemoWorld world(options.assets);
        if (!world.write()) {
            std::fprintf(stderr, "cannot write the demo world: %s\n", qPrintable(world.error()));
            return 1;
        }
        if (options.zone.isEmpty())
            options.zone = QString::fromLatin1(DemoWorld::VALLEY);
    }
    if (options.zone.isEmpty()) {
        std::fprintf(stderr, "--assets needs --zone=SHORT\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
