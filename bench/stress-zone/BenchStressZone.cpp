#include "core/pfs/PFSArchive.h"
#include "game/core/Game.h"
#include "game/zone/Zone.h"
#include "render/FrameStat.h"
#include "render/RenderContext.h"
#include "tests/support/FrameTiming.h"
#include "tests/support/GLCallCounter.h"
#include "tests/support/ResidentMemory.h"
#include "tests/support/ZoneViewerRig.h"
#include "tools/demo-world/DemoWorld.h"
#include "tools/stress-world/StressWorld.h"
#include "ui/scene/SceneViewport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

const int WIDTH = 1280;
const int HEIGHT = 720;
const qint64 WATCH_MS = 5000;
const qint64 PAINT_TIMEOUT_MS = 30000;
const int RSS_ENTRIES = 10;

double residentMiB()
{
    const long kib = residentKiB();
    return kib < 0 ? 0.0 : kib / 1024.0;
}

// Delivers the viewport's paint events itself, so that it can time each one: the frame's
// whole work on the main thread, uploads included, in CPU time of that thread, which other
// processes on a shared machine do not lengthen.
class PaintTimer : public QObject
{
public:
    int count() const { return m_count; }
    const std::vector<double> &durations() const { return m_durations; }
    const std::vector<double> &ends() const { return m_ends; }
    void restart(const QElapsedTimer &clock)
    {
        m_clock = &clock;
        m_durations.clear();
        m_ends.clear();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_inside)
            return QObject::eventFilter(watched, event);
        const double cpuStart = mainThreadCpuMs();
        m_inside = true;
        QCoreApplication::sendEvent(watched, event);
        m_inside = false;
        m_count++;
        if (m_clock) {
            m_durations.push_back(mainThreadCpuMs() - cpuStart);
            m_ends.push_back(m_clock->nsecsElapsed() * 1e-6);
        }
        return true;
    }

private:
    const QElapsedTimer *m_clock = nullptr;
    bool m_inside = false;
    int m_count = 0;
    std::vector<double> m_durations;
    std::vector<double> m_ends;
};

// One entry into the stress zone, in milliseconds from the moment it was chosen.
struct Entry
{
    double loadMs = 0.0;
    // The first frame painted once terrain, objects, sky and the characters in view were on
    // the GPU.
    double firstFrameMs = 0.0;
    // Between two paints, the first after the load included, within WATCH_MS of the choice.
    double longestFrameMs = 0.0;
    // The longest paint while uploads went on, less the median paint once all was up, in
    // main-thread CPU time.
    double uploadPerFrameMs = 0.0;
    int frames = 0;
    int paintsCounted = 0;
};

// The zone viewer over a stress world.
class StressSession
{
public:
    bool setUp(const QString &assets, QString &error)
    {
        if (!m_rig.setUp(assets, QSize(WIDTH, HEIGHT), error))
            return false;
        m_stress = m_rig.zoneID(StressWorld::zoneName());
        m_cave = m_rig.zoneID(DemoWorld::CAVE);
        if (m_stress == 0 || m_cave == 0)
            return ZoneViewerRig::fail(error,
                                       "the zone list does not offer the stress zone and the cave");
        // The filter installed last sees events first: the timer delivers each paint once more,
        // which the rig's counter then sees once.
        m_rig.viewport()->installEventFilter(&m_paints);
        return true;
    }

    // Passing through the cave makes the next entry a real load of the stress zone.
    bool leave(QString &error)
    {
        if (zone()->isLoaded() && zone()->id() == m_stress) {
            Entry cave;
            if (!enter(m_cave, cave, false, error))
                return false;
        }
        m_rig.clearZone();
        return true;
    }

    bool enterStress(Entry &entry, bool watch, QString &error)
    {
        return enter(m_stress, entry, watch, error);
    }

    ZoneViewerRig &rig() { return m_rig; }
    // Main-thread CPU time of each paint since the last entry.
    const std::vector<double> &paintDurations() const { return m_paints.durations(); }

private:
    Zone *zone() const { return m_rig.zone(); }

    bool enter(unsigned short zoneID, Entry &entry, bool watch, QString &error)
    {
        QElapsedTimer clock;
        // Counted apart from the timer, to check that frames are paints and not loop turns.
        int swapsBefore = 0;
        if (!m_rig.gotoZone(
                zoneID,
                [&] {
                    clock.start();
                    m_paints.restart(clock);
                    swapsBefore = m_rig.paints();
                },
                error))
            return false;
        entry.loadMs = clock.nsecsElapsed() * 1e-6;
        size_t uploadedAt = 0;
        bool completeBefore = false;
        while (entry.firstFrameMs == 0.0 || (watch && clock.elapsed() < WATCH_MS)) {
            if (!m_rig.pollForPaint(5))
                return ZoneViewerRig::fail(error, QString("zone %1 was never drawn").arg(zoneID));
            if (entry.firstFrameMs == 0.0 && completeBefore) {
                entry.firstFrameMs = m_paints.ends().back();
                uploadedAt = m_paints.ends().size();
            }
            completeBefore = m_rig.isUploaded();
        }
        const std::vector<double> &ends = m_paints.ends();
        const std::vector<double> &durations = m_paints.durations();
        double previous = entry.loadMs;
        for (double end : ends) {
            if (end > WATCH_MS)
                break;
            entry.longestFrameMs = std::max(entry.longestFrameMs, end - previous);
            previous = end;
        }
        std::vector<double> steady(durations.begin() + long(uploadedAt), durations.end());
        std::sort(steady.begin(), steady.end());
        const double median = steady.empty() ? 0.0 : steady[steady.size() / 2];
        double longestUploading = 0.0;
        for (size_t i = 0; i < uploadedAt; i++)
            longestUploading = std::max(longestUploading, durations[i]);
        entry.uploadPerFrameMs = std::max(0.0, longestUploading - median);
        entry.frames = int(ends.size());
        entry.paintsCounted = m_rig.paints() - swapsBefore;
        return true;
    }

    ZoneViewerRig m_rig{PAINT_TIMEOUT_MS};
    PaintTimer m_paints;
    unsigned short m_stress = 0;
    unsigned short m_cave = 0;
};

QMap<int, QString> g_worlds;
QMap<int, Entry> g_results;

// One way of drawing the objects over a few frames of the same view.
struct DrawWindow
{
    double cpuMs = 0.0;
    double drawCalls = 0.0;
    double textureBinds = 0.0;
    // The renderer's own counts and the objects the culling left visible, per frame.
    double statDrawCalls = 0.0;
    double statTextureBinds = 0.0;
    // The renderer's own timing of the objects' draw calls in the process's CPU time: the
    // driver's work within them included, on the rasteriser threads too when it has them.
    double objectsCpuMs = 0.0;
    double objects = 0.0;
    int frames = 0;
};

const int DRAW_ROUNDS = 6;
const int DRAW_FRAMES = 12;
// Frames after a switch of path that are not counted: the first one may still upload.
const int DRAW_SETTLE = 2;

double statAverage(RenderContext *ctx, const QString &name)
{
    for (const FrameStat *stat : ctx->stats()) {
        if (stat->name() == name)
            return stat->average();
    }
    return -1.0;
}

enum DrawPath
{
    PerObject,
    Batched,
    // The rest of the frame, to tell the objects' draws from it.
    WithoutObjects
};

bool drawWindow(StressSession &session, DrawPath path, DrawWindow &sum, QString &error)
{
    ZoneViewerRig &rig = session.rig();
    RenderContext *ctx = rig.game()->renderContext();
    ctx->setMaskedCapabilities(path == PerObject ? QStringList{"ARB_instanced_arrays"}
                                                 : QStringList());
    rig.game()->setFlag(ShowObjects, path != WithoutObjects);
    for (int i = 0; i < DRAW_SETTLE; i++) {
        if (!rig.waitForPaint())
            return ZoneViewerRig::fail(error, "no frame was painted");
    }
    for (FrameStat *stat : ctx->stats())
        stat->clear();
    GLCallCounter::reset();
    double cpuMs = 0.0;
    for (int i = 0; i < DRAW_FRAMES; i++) {
        if (!rig.waitForPaint())
            return ZoneViewerRig::fail(error, "no frame was painted");
        cpuMs += session.paintDurations().back();
    }
    sum.cpuMs += cpuMs;
    sum.drawCalls += double(GLCallCounter::drawCalls());
    sum.textureBinds += double(GLCallCounter::textureBinds());
    sum.statDrawCalls += statAverage(ctx, "Draw calls") * DRAW_FRAMES;
    sum.statTextureBinds += statAverage(ctx, "Texture binds") * DRAW_FRAMES;
    sum.objects += statAverage(ctx, "Objects") * DRAW_FRAMES;
    sum.objectsCpuMs += std::max(0.0, statAverage(ctx, "Objects CPU (ms)")) * DRAW_FRAMES;
    sum.frames += DRAW_FRAMES;
    return true;
}

// Frames of the stress zone as entered, the objects drawn one by one (the reference, as on a
// driver without instances) and batched, window for window in the same run. Draw calls and
// texture binds are counted at the GL entry points; the renderer's own counts stand beside
// them as a check; a window without objects tells the objects' share of the frame. Goals at
// scale 16: at most 0.3 draw calls per visible object, and at most 0.4 of the reference's
// main-thread time per frame. On the software renderer the main thread shades the vertices of
// every draw; with LP_NUM_THREADS=0 it shades the fragments too, which take most of the frame
// and are the same for both paths, so that the ratio says little of the draws there.
void BM_StressZoneObjectDraws(benchmark::State &state)
{
    const int scale = int(state.range(0));
    StressSession session;
    QString error;
    if (!session.setUp(g_worlds.value(scale), error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    Entry entry;
    if (!session.leave(error) || !session.enterStress(entry, false, error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    if (!GLCallCounter::install()) {
        state.SkipWithError("the GL entry points could not be wrapped");
        return;
    }
    DrawWindow perObject, batched, rest;
    for (auto _ : state) {
        for (int round = 0; round < DRAW_ROUNDS; round++) {
            if (!drawWindow(session, PerObject, perObject, error) ||
                !drawWindow(session, Batched, batched, error) ||
                !drawWindow(session, WithoutObjects, rest, error)) {
                state.SkipWithError(error.toUtf8().constData());
                return;
            }
        }
    }
    session.rig().game()->renderContext()->setMaskedCapabilities({});
    session.rig().game()->setFlag(ShowObjects, true);
    const auto perFrame = [](double total, const DrawWindow &w) { return total / w.frames; };
    for (const auto &named :
         {std::make_pair("per object", &perObject), std::make_pair("batched", &batched)}) {
        const DrawWindow &w = *named.second;
        const std::string name = named.first;
        state.counters[name + " draw calls"] = perFrame(w.drawCalls, w);
        state.counters[name + " draw calls (renderer)"] = perFrame(w.statDrawCalls, w);
        state.counters[name + " texture binds"] = perFrame(w.textureBinds, w);
        state.counters[name + " texture binds (renderer)"] = perFrame(w.statTextureBinds, w);
        state.counters[name + " main thread (ms)"] = perFrame(w.cpuMs, w);
        state.counters[name + " objects CPU (ms)"] = perFrame(w.objectsCpuMs, w);
        state.counters[name + " draws per object"] = w.objects > 0 ? w.drawCalls / w.objects : 0;
        // Both windows are as long: the difference per frame is the objects' own.
        const double objectDraws = perFrame(w.drawCalls, w) - perFrame(rest.drawCalls, rest);
        state.counters[name + " object draw calls"] = objectDraws;
        state.counters[name + " object draws per object"] =
            w.objects > 0 ? objectDraws / perFrame(w.objects, w) : 0.0;
        state.counters[name + " object texture binds"] =
            perFrame(w.textureBinds, w) - perFrame(rest.textureBinds, rest);
    }
    state.counters["without objects main thread (ms)"] = perFrame(rest.cpuMs, rest);
    state.counters["visible objects"] = perFrame(batched.objects, batched);
    state.counters["batched/per object main thread"] =
        perObject.cpuMs > 0 ? batched.cpuMs / perObject.cpuMs : 0.0;
}
BENCHMARK(BM_StressZoneObjectDraws)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Zone choice to the first frame with everything in view uploaded, and the longest frame of
// the first five seconds. The ratios compare with scale 1 of the same run.
void BM_StressZoneEntry(benchmark::State &state)
{
    const int scale = int(state.range(0));
    StressSession session;
    QString error;
    if (!session.setUp(g_worlds.value(scale), error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    Entry sum;
    for (auto _ : state) {
        Entry entry;
        if (!session.leave(error) || !session.enterStress(entry, true, error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        state.SetIterationTime(entry.firstFrameMs * 1e-3);
        sum.loadMs += entry.loadMs;
        sum.firstFrameMs += entry.firstFrameMs;
        sum.longestFrameMs = std::max(sum.longestFrameMs, entry.longestFrameMs);
        sum.uploadPerFrameMs = std::max(sum.uploadPerFrameMs, entry.uploadPerFrameMs);
        sum.frames += entry.frames;
        sum.paintsCounted += entry.paintsCounted;
    }
    const double n = double(state.iterations());
    Entry mean = sum;
    mean.loadMs /= n;
    mean.firstFrameMs /= n;
    g_results[scale] = mean;
    state.counters["load (ms)"] = mean.loadMs;
    state.counters["first frame (ms)"] = mean.firstFrameMs;
    state.counters["longest frame 5 s (ms)"] = mean.longestFrameMs;
    state.counters["upload per frame max (ms)"] = mean.uploadPerFrameMs;
    state.counters["frames 5 s"] = double(sum.frames) / n;
    state.counters["paints counted apart"] = double(sum.paintsCounted) / n;
    if (scale != 1 && g_results.contains(1))
        state.counters["first frame / scale 1"] = mean.firstFrameMs / g_results[1].firstFrameMs;
}
BENCHMARK(BM_StressZoneEntry)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Resident memory after entering the zone once and after RSS_ENTRIES entries of it.
void BM_StressZoneMemory(benchmark::State &state)
{
    const int scale = int(state.range(0));
    StressSession session;
    QString error;
    if (!session.setUp(g_worlds.value(scale), error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    const double before = residentMiB();
    double first = 0.0, last = 0.0;
    for (auto _ : state) {
        for (int k = 0; k < RSS_ENTRIES; k++) {
            Entry entry;
            if (!session.leave(error) || !session.enterStress(entry, false, error)) {
                state.SkipWithError(error.toUtf8().constData());
                return;
            }
            (k == 0 ? first : last) = residentMiB();
        }
    }
    state.counters["RSS before (MiB)"] = before;
    state.counters["RSS after 1 entry (MiB)"] = first;
    state.counters["RSS after 10 entries (MiB)"] = last;
    state.counters["growth 1 to 10 (MiB)"] = last - first;
}
BENCHMARK(BM_StressZoneMemory)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Every file of the stress zone's archives inflated one after the other, each let go before
// the next: the memory and time that reading the zone costs before anything is built of it.
qint64 inflateStressZone(const QString &assets)
{
    qint64 bytes = 0;
    for (const QString &suffix : {QString(), QStringLiteral("_obj"), QStringLiteral("_chr")}) {
        PFSArchive archive(
            QDir(assets).filePath(StressWorld::zoneName() + suffix + QLatin1String(".s3d")));
        for (const QString &name : archive.files())
            bytes += archive.unpackFile(name).size();
    }
    return bytes;
}

// The highest resident set while the zone is entered, from the choice to the first frame with
// everything uploaded, above the resident set before it. The reference, measured in the same
// run, is the same for inflating the zone's archives. Free memory is given back to the system
// before each, so that neither reuses what the worlds written at the start left behind; run it
// alone (--benchmark_filter), as a load before it leaves more than free memory.
void BM_StressZonePeakMemory(benchmark::State &state)
{
    const int scale = int(state.range(0));
    StressSession session;
    QString error;
    if (!session.setUp(g_worlds.value(scale), error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    double enterMiB = 0.0, inflateMiB = 0.0, peakMiB = 0.0, inflateMs = 0.0, firstFrameMs = 0.0;
    for (auto _ : state) {
        Entry entry;
        malloc_trim(0);
        const long before = residentKiB();
        if (!resetPeakResident()) {
            state.SkipWithError("the peak of the resident set cannot be reset");
            return;
        }
        if (!session.enterStress(entry, false, error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        const long peak = peakResidentKiB();
        session.rig().clearZone();
        malloc_trim(0);
        const long inflateBefore = residentKiB();
        resetPeakResident();
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(inflateStressZone(g_worlds.value(scale)));
        inflateMs = timer.nsecsElapsed() * 1e-6;
        const long inflatePeak = peakResidentKiB();
        enterMiB = (peak - before) / 1024.0;
        peakMiB = peak / 1024.0;
        inflateMiB = (inflatePeak - inflateBefore) / 1024.0;
        firstFrameMs = entry.firstFrameMs;
    }
    state.counters["peak RSS entering (MiB)"] = peakMiB;
    state.counters["peak above the start (MiB)"] = enterMiB;
    state.counters["inflate peak above its start (MiB)"] = inflateMiB;
    state.counters["entering / inflate peak"] = inflateMiB > 0 ? enterMiB / inflateMiB : 0.0;
    state.counters["first frame (ms)"] = firstFrameMs;
    state.counters["inflate archives (ms)"] = inflateMs;
}
BENCHMARK(BM_StressZonePeakMemory)
    ->ArgName("scale")
    ->Arg(16)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    SceneViewport::setDefaultFormat();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Each world is generated once into its own directory.
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    for (int scale : {1, 4, 16}) {
        dirs.push_back(std::make_unique<QTemporaryDir>());
        QElapsedTimer clock;
        clock.start();
        StressWorld world(dirs.back()->path(), StressWorld::sizeAt(scale));
        if (!dirs.back()->isValid() || !world.write()) {
            std::fprintf(stderr, "stress world not written: %s\n", qPrintable(world.error()));
            return 1;
        }
        std::fprintf(stderr, "scale %d: %d regions written in %.1f s\n", scale, world.regionCount(),
                     clock.elapsed() * 1e-3);
        g_worlds[scale] = dirs.back()->path();
    }
    const QByteArray rasterThreads = qgetenv("LP_NUM_THREADS");
    std::fprintf(stderr, "LP_NUM_THREADS %s\n",
                 rasterThreads.isNull() ? "unset" : rasterThreads.constData());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
