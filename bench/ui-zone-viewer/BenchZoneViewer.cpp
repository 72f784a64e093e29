#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneLoader.h"
#include "render/FrameStat.h"
#include "render/RenderContext.h"
#include "tests/support/ArchiveInflate.h"
#include "tests/support/FrameTiming.h"
#include "tests/support/ZoneViewerRig.h"
#include "tools/demo-world/DemoWorld.h"
#include "tools/stress-world/StressWorld.h"
#include "ui/scene/Scene.h"
#include "ui/scene/SceneViewport.h"
#include "ui/zone/ZoneScene.h"
#include "ui/zone/ZoneViewerWindow.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const int WIDTH = 1280;
const int HEIGHT = 720;
const int FRAMES = 630;
const int WARM_UP_FRAMES = 60;
const int ENTRIES = 5;
// The render context keeps 64 samples of each statistic and averages all but the one in
// progress; read every 63 frames, the averages cover each frame exactly once.
const int STAT_WINDOW = 63;
const qint64 PAINT_TIMEOUT_MS = 10000;
const qint64 ENTRY_TIMEOUT_MS = 60000;

enum View
{
    // As the valley is entered: first person at the safe point.
    AsEntered = 0,
    // From behind and a little above the player, so that the player is drawn too.
    BehindPlayer = 1
};

// One entry into the valley, in milliseconds from the moment the zone was chosen.
struct Entry
{
    double loadMs = 0.0;
    double firstFrameMs = 0.0;
    double firstFrameCpuMs = 0.0;
    int firstFramePaints = 0;
    // To the end of the first frame painted once terrain, objects, sky and every visible
    // character were on the GPU.
    double completeMs = 0.0;
};

// The zone viewer as its program sets it up, over a freshly generated demo world.
class ViewerSession
{
public:
    bool setUp(QString &error)
    {
        if (!m_assets.isValid())
            return ZoneViewerRig::fail(error, "no temporary directory");
        // Frames as fast as they come; the idle benchmark sets its own cap.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Tarvane", QString())
            .setValue(SceneViewport::MAX_FRAME_RATE_KEY, 0);
        DemoWorld world(m_assets.path());
        if (!world.write())
            return ZoneViewerRig::fail(error, world.error());
        if (!m_rig.setUp(m_assets.path(), QSize(WIDTH, HEIGHT), error))
            return false;
        m_valley = m_rig.zoneID(DemoWorld::VALLEY);
        m_cave = m_rig.zoneID(DemoWorld::CAVE);
        if (m_valley == 0 || m_cave == 0)
            return ZoneViewerRig::fail(error, "the zone list does not offer both demo zones");

        for (QAction *action : m_rig.window()->findChildren<QAction *>()) {
            if (action->text() == "Show Stats" && !action->isChecked())
                action->trigger();
        }
        if (!viewport()->showStats())
            return ZoneViewerRig::fail(error, "the statistics do not show");
        return true;
    }

    SceneViewport *viewport() const { return m_rig.viewport(); }
    QWidget *window() const { return m_rig.window(); }
    bool setViewportSize(const QSize &size, QString &error)
    {
        return m_rig.setViewportSize(size, error);
    }
    Zone *zone() const { return m_rig.zone(); }
    int paints() const { return m_rig.paints(); }
    RenderContext *renderContext() const { return m_rig.game()->renderContext(); }
    const Entry *firstEntry() const { return m_firstEntry.get(); }
    bool waitForPaint() { return m_rig.waitForPaint(); }

    // Leaves the viewer empty, with no zone loaded. File › Clear keeps the zone's number, and
    // Go to the same number only moves the player; passing through the cave first makes the
    // next entry into the valley a real load.
    bool leaveZone(QString &error)
    {
        if (zone()->isLoaded() && zone()->id() == m_valley) {
            Entry cave;
            if (!enterZone(m_cave, cave, error))
                return false;
        }
        m_rig.clearZone();
        return true;
    }

    bool enterValley(Entry &entry, QString &error) { return enterZone(m_valley, entry, error); }

private:
    // Chooses the zone and lets the viewer paint until everything is up.
    bool enterZone(unsigned short zoneID, Entry &entry, QString &error)
    {
        QElapsedTimer clock;
        double cpuStart = 0.0;
        if (!m_rig.gotoZone(
                zoneID,
                [&] {
                    clock.start();
                    cpuStart = processCpuMs();
                },
                error))
            return false;
        entry.loadMs = clock.nsecsElapsed() * 1e-6;

        bool drawn = false;
        bool completeBefore = false;
        for (int paints = 1;; paints++) {
            if (clock.elapsed() > ENTRY_TIMEOUT_MS || !waitForPaint())
                return ZoneViewerRig::fail(error, QString("zone %1 was never drawn").arg(zoneID));
            if (!drawn && !hasLoadingNotice()) {
                entry.firstFrameMs = clock.nsecsElapsed() * 1e-6;
                entry.firstFrameCpuMs = processCpuMs() - cpuStart;
                entry.firstFramePaints = paints;
                drawn = true;
            }
            if (drawn && completeBefore) {
                entry.completeMs = clock.nsecsElapsed() * 1e-6;
                break;
            }
            completeBefore = m_rig.isUploaded();
        }
        if (zoneID == m_valley && !m_firstEntry)
            m_firstEntry = std::make_unique<Entry>(entry);
        return true;
    }

    bool hasLoadingNotice() const
    {
        for (const TextElement &element : m_rig.window()->scene()->textElements()) {
            if (element.text == "LOADING, PLEASE WAIT...")
                return true;
        }
        return false;
    }

    // First, so that the settings location is private before anything writes to it.
    ZoneViewerRig m_rig{PAINT_TIMEOUT_MS};
    QTemporaryDir m_assets;
    unsigned short m_valley = 0;
    unsigned short m_cave = 0;
    std::unique_ptr<Entry> m_firstEntry;
};

ViewerSession *g_session = nullptr;

// Choosing the valley until its first drawn frame; the reported time is the mean over the
// entries, "first entry" the process's first, before any cache is warm. CPU is the process's
// from the opening of the go-to dialog to the frame after the last upload.
void BM_ZoneViewerEnterValley(benchmark::State &state)
{
    Entry sum;
    for (auto _ : state) {
        Entry entry;
        QString error;
        state.PauseTiming();
        const bool left = g_session->leaveZone(error);
        state.ResumeTiming();
        if (!left || !g_session->enterValley(entry, error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        state.SetIterationTime(entry.firstFrameMs * 1e-3);
        sum.loadMs += entry.loadMs;
        sum.firstFrameCpuMs += entry.firstFrameCpuMs;
        sum.firstFramePaints += entry.firstFramePaints;
        sum.completeMs += entry.completeMs;
    }
    const double n = double(state.iterations());
    state.counters["load (ms)"] = sum.loadMs / n;
    state.counters["first frame CPU (ms)"] = sum.firstFrameCpuMs / n;
    state.counters["paints to first frame"] = sum.firstFramePaints / n;
    state.counters["all uploaded (ms)"] = sum.completeMs / n;
    const Entry *first = g_session->firstEntry();
    state.counters["first entry (ms)"] = first->firstFrameMs;
    state.counters["first entry CPU (ms)"] = first->firstFrameCpuMs;
    state.counters["first entry all uploaded (ms)"] = first->completeMs;
}
BENCHMARK(BM_ZoneViewerEnterValley)
    ->Iterations(ENTRIES)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// Frames painted by the viewer's own event loop while standing at the valley's safe point.
// Time is wall time per frame, CPU the whole process's, drawing threads of the driver included.
void BM_ZoneViewerFrames(benchmark::State &state)
{
    QString error;
    Entry entry;
    if (!g_session->leaveZone(error) || !g_session->enterValley(entry, error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    if (state.range(0) == BehindPlayer) {
        g_session->zone()->camera()->setCameraDistance(15.0f);
        g_session->zone()->camera()->setLookPitch(-15.0f);
    }
    for (int i = 0; i < WARM_UP_FRAMES; i++) {
        if (!g_session->waitForPaint()) {
            state.SkipWithError("no frame was painted");
            return;
        }
    }
    SceneViewport *viewport = g_session->viewport();
    const QVector<FrameStat *> &stats = g_session->renderContext()->stats();
    QMap<QString, double> statSums;
    int windows = 0;
    int frames = 0;
    QElapsedTimer wall;
    const double cpuStart = processCpuMs();
    const double mainCpuStart = mainThreadCpuMs();
    wall.start();
    for (auto _ : state) {
        if (!g_session->waitForPaint()) {
            state.SkipWithError("no frame was painted");
            return;
        }
        if (++frames % STAT_WINDOW == 0) {
            viewport->updateStats();
            for (int i = 0; i < stats.size(); i++)
                statSums[stats[i]->name()] += viewport->statsValues().value(i);
            windows++;
        }
    }
    const double wallMs = wall.nsecsElapsed() * 1e-6;
    const double processMs = processCpuMs() - cpuStart;
    const double mainMs = mainThreadCpuMs() - mainCpuStart;
    state.counters["FPS"] = frames * 1e3 / wallMs;
    state.counters["CPU per frame (ms)"] = processMs / frames;
    state.counters["main thread CPU per frame (ms)"] = mainMs / frames;
    for (auto it = statSums.constBegin(); it != statSums.constEnd(); ++it)
        state.counters[it.key().toStdString()] = windows > 0 ? it.value() / windows : 0.0;
}
BENCHMARK(BM_ZoneViewerFrames)
    ->ArgName("view")
    ->Arg(AsEntered)
    ->Arg(BehindPlayer)
    ->Iterations(FRAMES)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// Frames painted by the viewer's own event loop in the stress world's zone as entered, once
// everything in view is on the GPU, at the scale of the argument. Time is wall time per
// frame, as in BM_ZoneViewerFrames.
void BM_ZoneViewerStressFrames(benchmark::State &state)
{
    QTemporaryDir assets;
    StressWorld world(assets.path(), StressWorld::sizeAt(int(state.range(0))));
    if (!assets.isValid() || !world.write()) {
        state.SkipWithError(qPrintable("stress world not written: " + world.error()));
        return;
    }
    // The valley's viewer would go on painting beside this one.
    g_session->window()->hide();
    QString error;
    ZoneViewerRig rig(PAINT_TIMEOUT_MS);
    // The rig's own settings: frames as fast as they come here too.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "Tarvane", QString())
        .setValue(SceneViewport::MAX_FRAME_RATE_KEY, 0);
    const bool entered = rig.setUp(assets.path(), QSize(WIDTH, HEIGHT), error) &&
                         rig.gotoZone(
                             rig.zoneID(StressWorld::zoneName()), [] {}, error);
    QElapsedTimer clock;
    clock.start();
    bool uploaded = false;
    while (entered && !uploaded && clock.elapsed() < ENTRY_TIMEOUT_MS) {
        if (!rig.waitForPaint())
            break;
        uploaded = rig.isUploaded();
    }
    for (int i = 0; uploaded && i < WARM_UP_FRAMES; i++)
        uploaded = rig.waitForPaint();
    if (!uploaded) {
        g_session->window()->show();
        state.SkipWithError(error.isEmpty() ? "the stress zone was never drawn whole"
                                            : error.toUtf8().constData());
        return;
    }
    const int paintsBefore = rig.paints();
    QElapsedTimer wall;
    const double cpuStart = processCpuMs();
    wall.start();
    for (auto _ : state) {
        if (!rig.waitForPaint()) {
            state.SkipWithError("no frame was painted");
            break;
        }
    }
    const double wallMs = wall.nsecsElapsed() * 1e-6;
    const int frames = rig.paints() - paintsBefore;
    state.counters["FPS"] = frames * 1e3 / wallMs;
    state.counters["CPU per frame (ms)"] = (processCpuMs() - cpuStart) / frames;
    rig.viewport()->makeCurrent();
    rig.clearZone();
    g_session->window()->show();
}
BENCHMARK(BM_ZoneViewerStressFrames)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(4)
    ->Iterations(FRAMES / 2)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The viewer left alone in the valley for IDLE_SECONDS, at the frame cap of the first argument
// (0: uncapped, as the viewer painted before frames were paced) and the viewport size of the
// others (the smallest the viewport takes lets the machine go past the cap). "cores busy" is the
// process's CPU time over the wall time, the driver's rasteriser threads included; FPS counts
// the paint events the viewport received.
const int IDLE_SECONDS = 20;

void BM_ZoneViewerIdle(benchmark::State &state)
{
    QString error;
    Entry entry;
    if (!g_session->leaveZone(error) || !g_session->enterValley(entry, error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    SceneViewport *viewport = g_session->viewport();
    if (!g_session->setViewportSize(QSize(int(state.range(1)), int(state.range(2))), error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    viewport->setMaxFrameRate(int(state.range(0)));
    for (int i = 0; i < WARM_UP_FRAMES; i++) {
        if (!g_session->waitForPaint()) {
            state.SkipWithError("no frame was painted");
            return;
        }
    }
    double cores = 0.0, fps = 0.0;
    for (auto _ : state) {
        const int paintsBefore = g_session->paints();
        const double cpuStart = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        while (wall.elapsed() < IDLE_SECONDS * 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double wallMs = wall.nsecsElapsed() * 1e-6;
        cores = (processCpuMs() - cpuStart) / wallMs;
        fps = (g_session->paints() - paintsBefore) * 1e3 / wallMs;
        state.SetIterationTime(wallMs * 1e-3);
    }
    viewport->setMaxFrameRate(0);
    if (!g_session->setViewportSize(QSize(WIDTH, HEIGHT), error))
        state.SkipWithError(error.toUtf8().constData());
    state.counters["cores busy"] = cores;
    state.counters["FPS"] = fps;
}
BENCHMARK(BM_ZoneViewerIdle)
    ->ArgNames({"maxFrameRate", "width", "height"})
    ->Args({0, WIDTH, HEIGHT})
    ->Args({60, WIDTH, HEIGHT})
    ->Args({30, WIDTH, HEIGHT})
    ->Args({0, 640, 480})
    ->Args({60, 640, 480})
    ->Iterations(1)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The viewer idle in the valley for BACKGROUND_SECONDS as the active window, then as long
// behind another one, at a cap of 60 and the background rate of the argument. Frames are the
// paint events the viewport received; "cores busy" as in BM_ZoneViewerIdle.
const int BACKGROUND_SECONDS = 10;

struct IdleWindow
{
    double cores = 0.0;
    double fps = 0.0;
};

IdleWindow idleFor(int seconds)
{
    const int paintsBefore = g_session->paints();
    const double cpuStart = processCpuMs();
    QElapsedTimer wall;
    wall.start();
    // A paused viewport sends no events: the loop must not wait for one.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double wallMs = wall.nsecsElapsed() * 1e-6;
    return {(processCpuMs() - cpuStart) / wallMs,
            (g_session->paints() - paintsBefore) * 1e3 / wallMs};
}

void BM_ZoneViewerBackground(benchmark::State &state)
{
    QString error;
    Entry entry;
    if (!g_session->leaveZone(error) || !g_session->enterValley(entry, error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    SceneViewport *viewport = g_session->viewport();
    viewport->setMaxFrameRate(60);
    viewport->setBackgroundFrameRate(int(state.range(0)));
    QWidget other;
    other.resize(200, 100);
    other.show();
    IdleWindow focused, unfocused;
    for (auto _ : state) {
        QApplication::setActiveWindow(g_session->window());
        focused = idleFor(BACKGROUND_SECONDS);
        QApplication::setActiveWindow(&other);
        unfocused = idleFor(BACKGROUND_SECONDS);
        state.SetIterationTime(2.0 * BACKGROUND_SECONDS);
    }
    QApplication::setActiveWindow(g_session->window());
    viewport->setMaxFrameRate(0);
    state.counters["focused cores busy"] = focused.cores;
    state.counters["focused FPS"] = focused.fps;
    state.counters["unfocused cores busy"] = unfocused.cores;
    state.counters["unfocused FPS"] = unfocused.fps;
    state.counters["unfocused/focused cores"] =
        focused.cores > 0 ? unfocused.cores / focused.cores : 0.0;
}
BENCHMARK(BM_ZoneViewerBackground)
    ->ArgName("backgroundFrameRate")
    ->Arg(15)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// Records when each paint event of the viewport ends, in milliseconds of a clock.
class PaintClock : public QObject
{
public:
    void restart(const QElapsedTimer &clock)
    {
        m_clock = &clock;
        m_ends.clear();
    }
    const std::vector<double> &ends() const { return m_ends; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_clock)
            m_ends.push_back(m_clock->nsecsElapsed() * 1e-6);
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer *m_clock = nullptr;
    std::vector<double> m_ends;
};

// One entry into the stress zone, in milliseconds from its choice.
struct StressEntry
{
    double loadedMs = 0.0;
    double firstFrameMs = 0.0;
    // Between the choice and the first paint, or two paints, until the first paint after the
    // zone had loaded.
    double longestGapMs = 0.0;
    int paints = 0;
    int framesPaced = 0;
};

const int STRESS_SCALE = 16;
const int IDLE_FRAMES = 40;
const qint64 STRESS_PAINT_TIMEOUT_MS = 60000;

// The zone viewer over a stress world, entering its zone as File › Go to... does (in the
// background) or by the zone's synchronous load, the way every zone was entered before.
class StressViewer
{
public:
    bool setUp(QString &error)
    {
        if (!m_assets.isValid())
            return ZoneViewerRig::fail(error, "no temporary directory");
        StressWorld world(m_assets.path(), StressWorld::sizeAt(STRESS_SCALE));
        if (!world.write())
            return ZoneViewerRig::fail(error, world.error());
        if (!m_rig.setUp(m_assets.path(), QSize(WIDTH, HEIGHT), error))
            return false;
        m_stress = m_rig.zoneID(StressWorld::zoneName());
        m_cave = m_rig.zoneID(DemoWorld::CAVE);
        if (m_stress == 0 || m_cave == 0)
            return ZoneViewerRig::fail(error, "the zone list does not offer the stress zone");
        m_rig.viewport()->installEventFilter(&m_paints);
        // Without a window manager the window is not made active again once the go-to dialog
        // closes; it must not be paced as one in the background.
        m_rig.viewport()->setBackgroundFrameRate(m_rig.viewport()->maxFrameRate());
        return true;
    }

    QString assets() const { return m_assets.path(); }

    bool enter(bool inBackground, StressEntry &entry, QString &error)
    {
        if (m_rig.zone()->isLoaded() && m_rig.zone()->id() == m_stress &&
            !m_rig.gotoZone(
                m_cave, [] {}, error))
            return false;
        m_rig.clearZone();
        QElapsedTimer clock;
        qint64 framesBefore = 0;
        const auto start = [&] {
            clock.start();
            m_paints.restart(clock);
            framesBefore = m_rig.viewport()->framesPainted();
        };
        if (inBackground) {
            if (!m_rig.chooseZone(m_stress, start, error))
                return false;
        } else {
            ZoneInfo info;
            info.findByID(m_stress);
            m_rig.viewport()->makeCurrent();
            start();
            m_rig.zone()->load(m_rig.game()->assetPath(), info);
        }
        bool completeBefore = false;
        size_t firstAfterLoad = 0;
        while (entry.firstFrameMs == 0.0) {
            if (clock.elapsed() > STRESS_PAINT_TIMEOUT_MS || !m_rig.pollForPaint(5))
                return ZoneViewerRig::fail(error, "the stress zone was never drawn");
            if (entry.loadedMs == 0.0 && !m_rig.zone()->isLoading()) {
                if (!m_rig.zone()->isLoaded())
                    return ZoneViewerRig::fail(error, "the stress zone did not load");
                entry.loadedMs = clock.nsecsElapsed() * 1e-6;
                firstAfterLoad = m_paints.ends().size();
            }
            if (completeBefore)
                entry.firstFrameMs = m_paints.ends().back();
            completeBefore = entry.loadedMs > 0.0 && m_rig.isUploaded();
        }
        const std::vector<double> &ends = m_paints.ends();
        double previous = 0.0;
        for (size_t i = 0; i < ends.size() && i <= firstAfterLoad; i++) {
            entry.longestGapMs = std::max(entry.longestGapMs, ends[i] - previous);
            previous = ends[i];
        }
        entry.paints = int(ends.size());
        entry.framesPaced = int(m_rig.viewport()->framesPainted() - framesBefore);
        return true;
    }

    // The longest wait between two of so many frames of the empty view, animated: what painting
    // alone costs, without any load beside it.
    bool idleGap(int frames, double &longestMs, QString &error)
    {
        m_rig.clearZone();
        m_rig.viewport()->setAnimation(true);
        QElapsedTimer clock;
        clock.start();
        m_paints.restart(clock);
        for (int i = 0; i < frames; i++) {
            if (!m_rig.pollForPaint(5))
                return ZoneViewerRig::fail(error, "the empty view was not painted");
        }
        m_rig.viewport()->setAnimation(false);
        double previous = 0.0;
        for (double end : m_paints.ends()) {
            longestMs = std::max(longestMs, end - previous);
            previous = end;
        }
        return true;
    }

private:
    ZoneViewerRig m_rig{STRESS_PAINT_TIMEOUT_MS};
    QTemporaryDir m_assets;
    PaintClock m_paints;
    unsigned short m_stress = 0;
    unsigned short m_cave = 0;
};

// The longest wait between two frames while the scale-16 stress zone loads, and the time to
// its first frame with everything in view uploaded: loaded in the background as Go to does
// now, against the same zone loaded synchronously in the same run, and against inflating
// every file of its archives; the longest wait between frames of the empty view tells what
// painting alone costs. Paints are counted by an event filter on the viewport and, apart from
// it, by the frame pacer.
void BM_ZoneViewerStressLoad(benchmark::State &state)
{
    StressViewer viewer;
    QString error;
    if (!viewer.setUp(error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    StressEntry sync, background;
    double inflateMs = 0.0;
    double idleGapMs = 0.0;
    qint64 inflated = 0;
    for (auto _ : state) {
        StressEntry s, b;
        if (!viewer.enter(false, s, error) || !viewer.enter(true, b, error) ||
            !viewer.idleGap(IDLE_FRAMES, idleGapMs, error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        QElapsedTimer clock;
        clock.start();
        inflated += inflateZoneArchives(viewer.assets(), StressWorld::zoneName());
        inflateMs += clock.nsecsElapsed() * 1e-6;
        for (auto pair : {std::make_pair(&sync, &s), std::make_pair(&background, &b)}) {
            StressEntry &sum = *pair.first;
            const StressEntry &one = *pair.second;
            sum.loadedMs += one.loadedMs;
            sum.firstFrameMs += one.firstFrameMs;
            sum.longestGapMs = std::max(sum.longestGapMs, one.longestGapMs);
            sum.paints += one.paints;
            sum.framesPaced += one.framesPaced;
        }
        state.SetIterationTime(b.firstFrameMs * 1e-3);
    }
    const double n = double(state.iterations());
    for (auto named : {std::make_pair("sync", &sync), std::make_pair("background", &background)}) {
        const std::string name = named.first;
        const StressEntry &e = *named.second;
        state.counters[name + " loaded (ms)"] = e.loadedMs / n;
        state.counters[name + " first frame (ms)"] = e.firstFrameMs / n;
        state.counters[name + " longest gap max (ms)"] = e.longestGapMs;
        state.counters[name + " paints"] = e.paints / n;
        state.counters[name + " frames paced"] = e.framesPaced / n;
    }
    state.counters["idle longest gap (ms)"] = idleGapMs;
    state.counters["background longest gap / idle"] =
        idleGapMs > 0 ? background.longestGapMs / idleGapMs : 0.0;
    state.counters["inflate archives (ms)"] = inflateMs / n;
    state.counters["inflated MiB"] = double(inflated) / n / (1 << 20);
    state.counters["background/sync longest gap"] =
        sync.longestGapMs > 0 ? background.longestGapMs / sync.longestGapMs : 0.0;
    state.counters["background/sync first frame"] =
        sync.firstFrameMs > 0 ? background.firstFrameMs / sync.firstFrameMs : 0.0;
    state.counters["background first frame / inflate"] =
        inflateMs > 0 ? background.firstFrameMs / inflateMs : 0.0;
}
BENCHMARK(BM_ZoneViewerStressLoad)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// The viewport's cost per frame around a scene that only clears, against a QOpenGLWindow in a
// window container that clears and swaps straight into its window, at the same size, block for
// block in the same run. What the viewport spends beyond the reference is its painter, its
// timer and the event loop around each frame.
class ClearScene : public Scene
{
public:
    using Scene::Scene;
    void draw() override
    {
        draws++;
        renderContext()->beginFrame(vec4(0.2f, 0.3f, 0.4f, 1.0f));
        renderContext()->endFrame();
    }
    int draws = 0;
};

const int COMPOSITION_BLOCKS = 10;
const int COMPOSITION_BLOCK_FRAMES = 30;

bool waitUntil(const std::function<bool()> &condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > PAINT_TIMEOUT_MS)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void BM_ViewportComposition(benchmark::State &state)
{
    // The viewer would go on painting beside the two windows.
    g_session->window()->hide();
    RenderContext context;
    ClearScene scene(&context);
    QWidget viewportWindow;
    auto *viewport = new SceneViewport(&scene);
    viewport->setMinimumSize(WIDTH, HEIGHT);
    viewport->setMaxFrameRate(0);
    (new QVBoxLayout(&viewportWindow))->addWidget(viewport);
    QWidget containerWindow;
    auto *direct = new QOpenGLWindow;
    QWidget *container = QWidget::createWindowContainer(direct);
    container->setMinimumSize(WIDTH, HEIGHT);
    (new QVBoxLayout(&containerWindow))->addWidget(container);
    viewportWindow.show();
    containerWindow.show();
    if (!waitUntil([&] { return viewport->isValid() && direct->isExposed(); })) {
        state.SkipWithError("the windows got no GL context");
        return;
    }
    direct->makeCurrent();
    const bool sameSize = direct->size() == viewport->size();
    const int drawsBefore = scene.draws;
    double viewportNs = 0.0;
    double directNs = 0.0;
    QElapsedTimer clock;
    for (auto _ : state) {
        for (int block = 0; block < COMPOSITION_BLOCKS; block++) {
            // Frames as the viewer gets them: asked for, painted by the event loop.
            clock.start();
            for (int i = 0; i < COMPOSITION_BLOCK_FRAMES; i++) {
                const int drawn = scene.draws + 1;
                viewport->requestFrame();
                if (!waitUntil([&] { return scene.draws >= drawn; })) {
                    state.SkipWithError("no frame was painted");
                    return;
                }
            }
            viewportNs += double(clock.nsecsElapsed());
            clock.start();
            for (int i = 0; i < COMPOSITION_BLOCK_FRAMES; i++) {
                direct->makeCurrent();
                QOpenGLFunctions *gl = direct->context()->functions();
                gl->glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
                gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                direct->context()->swapBuffers(direct);
            }
            directNs += double(clock.nsecsElapsed());
        }
    }
    viewport->makeCurrent();
    const double frames =
        double(state.iterations()) * COMPOSITION_BLOCKS * COMPOSITION_BLOCK_FRAMES;
    if (!sameSize)
        state.SkipWithError("the two windows differ in size");
    if (scene.draws - drawsBefore != int(frames))
        state.SkipWithError("the viewport did not draw every frame it was asked for");
    state.counters["viewport (ms)"] = viewportNs * 1e-6 / frames;
    state.counters["direct window (ms)"] = directNs * 1e-6 / frames;
    state.counters["frames each"] = frames;
    state.counters["viewport/direct"] = directNs > 0 ? viewportNs / directNs : 0.0;
    g_session->window()->show();
}
BENCHMARK(BM_ViewportComposition)->Iterations(1)->Unit(benchmark::kMillisecond);

std::string glString(GLenum name)
{
    const GLubyte *text = QOpenGLContext::currentContext()->functions()->glGetString(name);
    return text ? reinterpret_cast<const char *>(text) : "?";
}

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // The zone viewer program's format, without waiting for the display between frames.
    SceneViewport::setDefaultFormat(0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    ViewerSession session;
    QString error;
    if (!session.setUp(error)) {
        std::fprintf(stderr, "zone viewer not ready: %s\n", error.toUtf8().constData());
        return 1;
    }
    g_session = &session;
    session.viewport()->makeCurrent();
    const QSurfaceFormat actual = session.viewport()->format();
    benchmark::AddCustomContext("GL renderer", glString(GL_RENDERER));
    benchmark::AddCustomContext("GL version", glString(GL_VERSION));
    benchmark::AddCustomContext("viewport", QString("%1x%2, %3 samples")
                                                .arg(WIDTH)
                                                .arg(HEIGHT)
                                                .arg(std::max(actual.samples(), 0))
                                                .toStdString());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_session = nullptr;
    return 0;
}
