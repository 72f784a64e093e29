#include "core/log/Log.h"
#include "core/message/ClientUpdateMessage.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/model/CharacterModel.h"
#include "game/zone/Zone.h"
#include "network/launcher/Launcher.h"
#include "render/FrameStat.h"
#include "render/RenderContext.h"
#include "tests/support/FrameTiming.h"
#include "tests/support/ResidentMemory.h"
#include "tools/demo-world/DemoWorld.h"
#include "tools/testserver/LoginServer.h"
#include "tools/testserver/TestMessageWriter.h"
#include "tools/testserver/TestServerConfig.h"
#include "tools/testserver/WorldServer.h"
#include "tools/testserver/ZoneServer.h"
#include "ui/launcher/CharacterSelectionWidget.h"
#include "ui/launcher/LauncherWindow.h"
#include "ui/launcher/LoginWidget.h"
#include "ui/launcher/ServerSelectionWidget.h"
#include "ui/scene/SceneViewport.h"
#include "ui/zone/ZoneViewerWindow.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QMap>
#include <QMutex>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>
#include <QtMath>

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

// Every buffer swap of the process, counted where the GL platform makes it: the executable
// exports this name, so the platform's call lands here and goes on to the driver's.
static int g_bufferSwaps = 0;

extern "C" void glXSwapBuffers(void *display, unsigned long drawable)
{
    using Swap = void (*)(void *, unsigned long);
    static const Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    g_bufferSwaps++;
    if (next)
        next(display, drawable);
}

namespace {

const int WIDTH = 1280;
const int HEIGHT = 720;
const int LOGINS = 10;
const int FRAMES = 189;
// The render context averages the last 63 finished samples of each statistic; read every 63
// frames, the averages cover each frame exactly once.
const int STAT_WINDOW = 63;
const qint64 LOGIN_TIMEOUT_MS = 60000;
const qint64 PAINT_TIMEOUT_MS = 10000;
const qint64 UPLOAD_TIMEOUT_MS = 60000;
const int WARM_UP_FRAMES = 60;

enum Feed
{
    // The zone server walks the NPCs and sends each step over loopback.
    FromServer = 0,
    // Packed into Combined packets.
    FromServerCombined = 1,
    // The zone server's NPCs stand; the same steps go straight to the client's message signal.
    Delivered = 2
};

TestServerConfig serverConfig(int npcCount, Feed feed = FromServer)
{
    TestServerConfig config = TestServerConfig::defaults(1);
    for (TestCharacter &character : config.characters)
        character.zoneID = DemoWorld::VALLEY_ZONE_ID;
    config.npcCount = npcCount;
    config.combine = feed == FromServerCombined;
    if (feed == Delivered)
        config.npcStepInterval = 0;
    return config;
}

// The login, world and zone test servers on free loopback ports, with their own thread and
// event loop as separate server processes would have, so that the main thread's time is the
// client's alone. They keep the real clock and their own timers.
class ServerThread : public QThread
{
public:
    explicit ServerThread(const TestServerConfig &config) : m_config(config) {}

    ~ServerThread() override
    {
        quit();
        wait();
    }

    // False when a server could not listen.
    bool startServers()
    {
        QMutexLocker lock(&m_mutex);
        start();
        while (!m_ready)
            m_readyCondition.wait(&m_mutex);
        return m_listening;
    }

    quint16 loginPort() const { return m_loginPort; }
    quint16 worldPort() const { return m_worldPort; }

    // Datagrams the zone server has sent so far, read in the servers' thread.
    int zoneDatagramsSent()
    {
        int sent = 0;
        QMetaObject::invokeMethod(
            m_zone, [this] { return m_zone->datagramsSent(); }, Qt::BlockingQueuedConnection,
            &sent);
        return sent;
    }

    // Datagrams the zone server has received from the client so far.
    int zoneDatagramsReceived()
    {
        int received = 0;
        QMetaObject::invokeMethod(
            m_zone, [this] { return m_zone->datagramsReceived(); }, Qt::BlockingQueuedConnection,
            &received);
        return received;
    }

protected:
    void run() override
    {
        LoginServer login(m_config);
        WorldServer world(m_config);
        ZoneServer zone(m_config);
        const bool listening = login.listen(0) && world.listen(0) && zone.listen(0);
        world.setZonePort(zone.port());
        {
            QMutexLocker lock(&m_mutex);
            m_listening = listening;
            m_loginPort = login.port();
            m_worldPort = world.port();
            m_zone = &zone;
            m_ready = true;
            m_readyCondition.wakeAll();
        }
        exec();
    }

private:
    TestServerConfig m_config;
    QMutex m_mutex;
    QWaitCondition m_readyCondition;
    bool m_ready = false;
    bool m_listening = false;
    quint16 m_loginPort = 0;
    quint16 m_worldPort = 0;
    ZoneServer *m_zone = nullptr;
};

// Walks the zone server's NPCs round their circle as the server does, step by step at the
// server's interval, and hands each ClientUpdate to the client as if it had arrived.
class NpcFeed : public QObject
{
public:
    NpcFeed(Launcher *launcher, ZoneActors *actors, int npcCount)
        : m_launcher(launcher), m_actors(actors)
    {
        vec3 centre;
        for (int i = 0; i < npcCount; i++) {
            if (const CharacterActor *actor = m_actors->findActor(spawnID(i))) {
                m_spawns.append(spawnID(i));
                m_start.append(actor->currentState());
                centre = centre + actor->currentState().position;
            }
        }
        if (!m_spawns.isEmpty())
            m_centre = centre * (1.0f / float(m_spawns.size()));
        // The NPCs stand at one height: the circle lies in the two axes along which they
        // spread.
        float spread[3] = {};
        for (const SpawnState &start : qAsConst(m_start)) {
            for (int axis = 0; axis < 3; axis++)
                spread[axis] = qMax(spread[axis], std::fabs(component(start.position, axis) -
                                                            component(m_centre, axis)));
        }
        const int up = spread[0] <= spread[1] && spread[0] <= spread[2] ? 0
                       : spread[1] <= spread[2]                         ? 1
                                                                        : 2;
        m_plane[0] = up == 0 ? 1 : 0;
        m_plane[1] = up == 2 ? 1 : 2;
        m_timer.setInterval(TestServerConfig().npcStepInterval);
        connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
    }

    int spawnCount() const { return m_spawns.size(); }
    void start() { m_timer.start(); }

private:
    static unsigned spawnID(int index) { return ZoneServer::FIRST_NPC_SPAWN_ID + unsigned(index); }
    static float component(const vec3 &v, int axis)
    {
        return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
    }
    static float &component(vec3 &v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

    void step()
    {
        m_step++;
        const float turn = qDegreesToRadians(ZoneServer::NPC_STEP_DEGREES * float(m_step));
        for (int i = 0; i < m_spawns.size(); i++) {
            if (!m_actors->findActor(m_spawns[i]))
                continue;
            ClientUpdateMessage message;
            message.spawnID = m_spawns[i];
            message.state = m_start[i];
            const vec3 offset = m_start[i].position - m_centre;
            const float a = component(offset, m_plane[0]);
            const float b = component(offset, m_plane[1]);
            component(message.state.position, m_plane[0]) =
                component(m_centre, m_plane[0]) + a * qCos(turn) - b * qSin(turn);
            component(message.state.position, m_plane[1]) =
                component(m_centre, m_plane[1]) + a * qSin(turn) + b * qCos(turn);
            // Along the circle at the server's walking speed, in its units.
            const float radius = std::sqrt(a * a + b * b);
            if (radius > 0.0f) {
                const float along = TestSpawn().walkSpeed / radius;
                message.state.velocity = vec3();
                component(message.state.velocity, m_plane[0]) =
                    -along * (a * qSin(turn) + b * qCos(turn));
                component(message.state.velocity, m_plane[1]) =
                    along * (a * qCos(turn) - b * qSin(turn));
            }
            message.state.heading = std::fmod(
                m_start[i].heading + ZoneServer::NPC_STEP_DEGREES * float(m_step), 360.0f);
            message.state.animation = 1;
            emit m_launcher->messageReceived(message);
        }
    }

    Launcher *m_launcher;
    ZoneActors *m_actors;
    QVector<unsigned> m_spawns;
    QVector<SpawnState> m_start;
    vec3 m_centre;
    int m_plane[2] = {0, 1};
    QTimer m_timer;
    int m_step = 0;
};

// One login from the press of "Login".
struct Login
{
    double serverListMs = 0.0;
    double characterListMs = 0.0;
    double enteredZoneMs = 0.0;
    double processCpuMs = 0.0;
    double mainThreadCpuMs = 0.0;
};

// The launcher program's objects in its order, over the demo world and a memory credential
// store. Whenever a page waits for the user, the user presses its button at once.
class ClientProgram
{
public:
    ClientProgram(const QString &assetPath, const ServerThread &servers)
        : m_launcher(&m_log), m_game(&m_log, &m_launcher, new MemoryCredentialStore()),
          m_servers(servers)
    {
        m_game.setAssetPath(assetPath);
        // The test servers' world server is not on the usual port.
        m_launcher.setWorldPort(servers.worldPort());
        m_zoneWindow = std::make_unique<ZoneViewerWindow>(&m_game);
        m_zoneWindow->setWindowState(Qt::WindowMaximized);
        m_launcherWindow = std::make_unique<LauncherWindow>(&m_game);
        m_launcherWindow->show();
        QObject::connect(&m_launcher, &Launcher::launchStageChanged, &m_launcher,
                         [this] { handleStage(); });
    }

    Launcher *launcher() { return &m_launcher; }
    Game *game() { return &m_game; }
    ZoneViewerWindow *zoneWindow() const { return m_zoneWindow.get(); }
    SceneViewport *viewport() const { return m_zoneWindow->viewport(); }

    // Types the test account into the login page, presses "Login" and lets the event loop
    // run until the player is in the zone.
    bool login(Login &times, QString &error)
    {
        LoginWidget *page = m_launcherWindow->loginPage();
        page->userEdit()->setText(TestServerConfig().user);
        page->passwordEdit()->setText("secret");
        page->hostEdit()->setText("127.0.0.1");
        page->portEdit()->setText(QString::number(m_servers.loginPort()));
        m_times = &times;
        m_cpuStart = processCpuMs();
        m_mainCpuStart = mainThreadCpuMs();
        m_clock.start();
        page->loginButton()->click();
        while (m_launcher.stage() != eLaunchEnteredZone && m_clock.elapsed() < LOGIN_TIMEOUT_MS)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        m_times = nullptr;
        if (m_launcher.stage() != eLaunchEnteredZone) {
            error = QString("no zone entry within %1 ms; stage %2")
                        .arg(LOGIN_TIMEOUT_MS)
                        .arg(Launcher::stageName(m_launcher.stage()));
            return false;
        }
        return true;
    }

private:
    void handleStage()
    {
        if (!m_times)
            return;
        const double ms = m_clock.nsecsElapsed() * 1e-6;
        switch (m_launcher.stage()) {
        case eLaunchSelectServer:
            m_times->serverListMs = ms;
            pressLater(m_launcherWindow->serverPage()->playButton());
            break;
        case eLaunchSelectCharacter:
            m_times->characterListMs = ms;
            pressLater(m_launcherWindow->characterPage()->playButton());
            break;
        case eLaunchEnteredZone:
            m_times->enteredZoneMs = ms;
            m_times->processCpuMs = processCpuMs() - m_cpuStart;
            m_times->mainThreadCpuMs = mainThreadCpuMs() - m_mainCpuStart;
            break;
        default:
            break;
        }
    }

    // After the launcher window has shown the page, as a user's click would come.
    void pressLater(QPushButton *button)
    {
        QTimer::singleShot(0, button, [this, button] {
            if (m_launcherWindow->isVisible() && button->isVisible() && button->isEnabled())
                button->click();
        });
    }

    Log m_log;
    Launcher m_launcher;
    Game m_game;
    const ServerThread &m_servers;
    std::unique_ptr<ZoneViewerWindow> m_zoneWindow;
    std::unique_ptr<LauncherWindow> m_launcherWindow;
    Login *m_times = nullptr;
    QElapsedTimer m_clock;
    double m_cpuStart = 0.0;
    double m_mainCpuStart = 0.0;
};

QString g_assetPath;

// From the press of "Login" to eLaunchEnteredZone in the valley, with the server and the
// character page answered at once. Each login starts a fresh program and fresh servers, so the
// packs and the zone are loaded cold each time (the GL driver was loaded once before). Time
// is wall time; the CPU counters are the whole process's, the servers' thread included, and
// the main thread's.
void BM_LoginToEnteredZone(benchmark::State &state)
{
    Login sum;
    for (auto _ : state) {
        state.PauseTiming();
        ServerThread servers(serverConfig(int(state.range(0))));
        if (!servers.startServers()) {
            state.SkipWithError("the test servers could not listen");
            return;
        }
        ClientProgram program(g_assetPath, servers);
        state.ResumeTiming();
        Login times;
        QString error;
        if (!program.login(times, error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        state.SetIterationTime(times.enteredZoneMs * 1e-3);
        sum.serverListMs += times.serverListMs;
        sum.characterListMs += times.characterListMs;
        sum.processCpuMs += times.processCpuMs;
        sum.mainThreadCpuMs += times.mainThreadCpuMs;
    }
    const double n = double(state.iterations());
    state.counters["to server list (ms)"] = sum.serverListMs / n;
    state.counters["to character list (ms)"] = sum.characterListMs / n;
    state.counters["process CPU (ms)"] = sum.processCpuMs / n;
    state.counters["main thread CPU (ms)"] = sum.mainThreadCpuMs / n;
}
BENCHMARK(BM_LoginToEnteredZone)
    ->ArgName("npcs")
    ->Arg(3)
    ->Arg(300)
    ->Iterations(LOGINS)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

enum View
{
    // As the valley is entered: first person at the safe point.
    AsEntered = 0,
    // From behind and a little above the player.
    BehindPlayer = 1
};

// Lets the event loop run until the viewport has painted one more frame.
bool waitForPaint(const PaintCounter &paints)
{
    const int before = paints.count();
    QElapsedTimer clock;
    clock.start();
    while (paints.count() == before) {
        if (clock.elapsed() > PAINT_TIMEOUT_MS)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return true;
}

bool visibleActorsUploaded(Game *game)
{
    Zone *zone = game->zone();
    const bool playerShown = zone->camera()->cameraDistance() > game->minDistanceToShowCharacter();
    for (const CharacterActor *actor : zone->actors()->visibleActors()) {
        if (actor == zone->player() && !playerShown)
            continue;
        if (actor->model() && actor->model()->state() != Uploaded)
            return false;
    }
    return true;
}

bool hasViewportSize(ClientProgram &program)
{
    return program.viewport()->width() == WIDTH && program.viewport()->height() == HEIGHT &&
           program.game()->renderContext()->width() == WIDTH &&
           program.game()->renderContext()->height() == HEIGHT;
}

// Frames of the zone window while the zone server walks its NPCs round the player and sends
// every step to the client, each ClientUpdate in a datagram of its own or packed together;
// or, fed, while the same steps reach the client without the network. Time is wall time per frame,
// CPU the whole process's (servers' thread included); the main thread's CPU is the client's and its
// drawing.
void BM_ZoneWindowFrames(benchmark::State &state)
{
    const Feed feed = Feed(state.range(2));
    ServerThread servers(serverConfig(int(state.range(0)), feed));
    if (!servers.startServers()) {
        state.SkipWithError("the test servers could not listen");
        return;
    }
    ClientProgram program(g_assetPath, servers);
    Login times;
    QString error;
    if (!program.login(times, error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    ZoneViewerWindow *window = program.zoneWindow();
    SceneViewport *viewport = program.viewport();
    if (!QTest::qWaitForWindowExposed(window) || !viewport->isValid()) {
        state.SkipWithError("no OpenGL context for the viewport");
        return;
    }
    window->setWindowState(Qt::WindowNoState);
    window->resize(window->size() + QSize(WIDTH, HEIGHT) - viewport->size());
    QElapsedTimer clock;
    clock.start();
    while (!hasViewportSize(program) && clock.elapsed() < PAINT_TIMEOUT_MS)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!hasViewportSize(program)) {
        state.SkipWithError("the viewport did not take its size");
        return;
    }
    for (QAction *action : window->findChildren<QAction *>()) {
        if (action->text() == "Show Stats" && !action->isChecked())
            action->trigger();
    }
    Zone *zone = program.game()->zone();
    if (state.range(1) == BehindPlayer) {
        zone->camera()->setCameraDistance(15.0f);
        zone->camera()->setLookPitch(-15.0f);
    }
    NpcFeed npcFeed(program.launcher(), zone->actors(), int(state.range(0)));
    if (feed == Delivered) {
        if (npcFeed.spawnCount() != int(state.range(0))) {
            state.SkipWithError("the client does not have every NPC");
            return;
        }
        npcFeed.start();
    }
    PaintCounter paints;
    viewport->installEventFilter(&paints);
    clock.restart();
    for (int i = 0; i < WARM_UP_FRAMES || !visibleActorsUploaded(program.game()); i++) {
        if (clock.elapsed() > UPLOAD_TIMEOUT_MS || !waitForPaint(paints)) {
            state.SkipWithError("the characters were never all drawn");
            return;
        }
    }

    const QVector<FrameStat *> &stats = program.game()->renderContext()->stats();
    QMap<QString, double> statSums;
    int windows = 0;
    int frames = 0;
    double visible = 0.0;
    const int sentStart = servers.zoneDatagramsSent();
    const int paintsStart = paints.count();
    const int swapsStart = g_bufferSwaps;
    QElapsedTimer wall;
    const double cpuStart = processCpuMs();
    const double mainCpuStart = mainThreadCpuMs();
    wall.start();
    // Each iteration waits for at least one paint; more may come meanwhile, and all count.
    int samples = 0;
    for (auto _ : state) {
        if (!waitForPaint(paints)) {
            state.SkipWithError("no frame was painted");
            return;
        }
        visible += zone->actors()->visibleActors().size();
        if (++samples % STAT_WINDOW == 0) {
            viewport->updateStats();
            for (int i = 0; i < stats.size(); i++)
                statSums[stats[i]->name()] += viewport->statsValues().value(i);
            windows++;
        }
    }
    const double wallMs = wall.nsecsElapsed() * 1e-6;
    const double processMs = processCpuMs() - cpuStart;
    const double mainMs = mainThreadCpuMs() - mainCpuStart;
    const int sent = servers.zoneDatagramsSent() - sentStart;
    frames = paints.count() - paintsStart;
    const int swaps = g_bufferSwaps - swapsStart;
    // The swaps come from the GL platform, not from the event filter: when they disagree, the
    // paint count does not measure frames.
    if (swaps > 0 && std::abs(swaps - frames) > qMax(2, frames / 20)) {
        state.SkipWithError("paint events and buffer swaps disagree");
        return;
    }
    state.counters["FPS"] = frames * 1e3 / wallMs;
    state.counters["swaps/s"] = swaps * 1e3 / wallMs;
    state.counters["CPU per frame (ms)"] = processMs / frames;
    state.counters["main thread CPU per frame (ms)"] = mainMs / frames;
    state.counters["spawns"] = zone->actors()->actors().size();
    state.counters["visible characters"] = visible / samples;
    state.counters["zone datagrams/s"] = sent * 1e3 / wallMs;
    for (auto it = statSums.constBegin(); it != statSums.constEnd(); ++it)
        state.counters[it.key().toStdString()] = windows > 0 ? it.value() / windows : 0.0;
}
BENCHMARK(BM_ZoneWindowFrames)
    ->ArgNames({"npcs", "view", "feed"})
    ->Args({3, AsEntered, FromServer})
    ->Args({3, BehindPlayer, FromServer})
    ->Args({300, AsEntered, FromServer})
    ->Args({300, BehindPlayer, FromServer})
    ->Args({300, BehindPlayer, FromServerCombined})
    ->Args({300, AsEntered, Delivered})
    ->Args({300, BehindPlayer, Delivered})
    ->Iterations(FRAMES)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void runFor(qint64 ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The launcher in the valley with the zone server's NPCs walking, for seconds of wall time:
// the RSS after the entry has settled and at the end, and the datagrams per second.
int soak(int seconds, int npcCount)
{
    const qint64 SETTLE_MS = 20000;
    const qint64 REPORT_MS = 60000;
    ServerThread servers(serverConfig(npcCount));
    if (!servers.startServers()) {
        std::fprintf(stderr, "the test servers could not listen\n");
        return 1;
    }
    ClientProgram program(g_assetPath, servers);
    Login times;
    QString error;
    if (!program.login(times, error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    PaintCounter paints;
    program.viewport()->installEventFilter(&paints);
    runFor(SETTLE_MS);
    const long rssStart = residentKiB();
    const int sentStart = servers.zoneDatagramsSent();
    const int receivedStart = servers.zoneDatagramsReceived();
    const int paintsStart = paints.count();
    std::printf("soak: %d NPCs, %d s; RSS at start %ld KiB\n", npcCount, seconds, rssStart);
    std::fflush(stdout);
    QElapsedTimer wall;
    wall.start();
    const qint64 total = qint64(seconds) * 1000;
    while (wall.elapsed() < total) {
        runFor(qMin(REPORT_MS, total - wall.elapsed()));
        std::printf("soak: %lld s, RSS %ld KiB, stage %s\n", wall.elapsed() / 1000, residentKiB(),
                    qPrintable(Launcher::stageName(program.launcher()->stage())));
        std::fflush(stdout);
    }
    const double s = wall.nsecsElapsed() * 1e-9;
    const long rssEnd = residentKiB();
    std::printf("soak: RSS start %ld KiB, end %ld KiB, growth %.2f %%\n", rssStart, rssEnd,
                rssStart > 0 ? 100.0 * double(rssEnd - rssStart) / double(rssStart) : 0.0);
    std::printf("soak: zone datagrams/s sent %.1f, received from the client %.1f; FPS %.1f; "
                "stage %s\n",
                (servers.zoneDatagramsSent() - sentStart) / s,
                (servers.zoneDatagramsReceived() - receivedStart) / s,
                (paints.count() - paintsStart) / s,
                qPrintable(Launcher::stageName(program.launcher()->stage())));
    return program.launcher()->stage() == eLaunchEnteredZone ? 0 : 1;
}

std::string glString(GLenum name)
{
    const GLubyte *text = QOpenGLContext::currentContext()->functions()->glGetString(name);
    return text ? reinterpret_cast<const char *>(text) : "?";
}

} // namespace

// --soak SECONDS [NPCS] runs the soak instead of the benchmarks.
int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    int soakSeconds = 0;
    int soakNpcs = 300;
    if (argc >= 3 && std::string(argv[1]) == "--soak") {
        soakSeconds = std::atoi(argv[2]);
        if (argc >= 4)
            soakNpcs = std::atoi(argv[3]);
        argc = 1;
    }
    // The launcher program's format, without waiting for the display between frames.
    SceneViewport::setDefaultFormat(0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    QTemporaryDir settings;
    QTemporaryDir assets;
    if (!settings.isValid() || !assets.isValid()) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    // Frames as fast as they come, so that the frame rate measures the client.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "Tarvane", QString())
        .setValue(SceneViewport::MAX_FRAME_RATE_KEY, 0);
    DemoWorld world(assets.path());
    if (!world.write()) {
        std::fprintf(stderr, "demo world not written: %s\n", world.error().toUtf8().constData());
        return 1;
    }
    g_assetPath = assets.path();

    // Loads the GL driver before the first login, so that every login finds it loaded.
    QOpenGLWidget driver;
    driver.resize(16, 16);
    driver.show();
    if (!QTest::qWaitForWindowExposed(&driver) || !driver.isValid()) {
        std::fprintf(stderr, "no OpenGL context\n");
        return 1;
    }
    driver.makeCurrent();
    benchmark::AddCustomContext("GL renderer", glString(GL_RENDERER));
    benchmark::AddCustomContext("GL version", glString(GL_VERSION));
    benchmark::AddCustomContext("viewport", QString("%1x%2").arg(WIDTH).arg(HEIGHT).toStdString());
    driver.doneCurrent();
    driver.hide();
    if (soakSeconds > 0)
        return soak(soakSeconds, soakNpcs);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
