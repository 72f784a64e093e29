#include "tests/network/launcher/LauncherRig.h"

#include "network/Clock.h"

#include <QEventLoop>
#include <QTimer>

LauncherRig::LauncherRig(const TestServerConfig &serverConfig)
    : config(serverConfig), login(config), world(config), zone(config), launcher(&log)
{
    TestServer *servers[] = {&login, &world, &zone};
    for (TestServer *server : servers) {
        server->setTimeSource([this] { return qint64(now); });
        server->setTickInterval(0);
        QObject::connect(server, &TestServer::logLine,
                         [this](const QString &line) { serverLog.append(line); });
        server->listen(0);
    }
    zone.setNpcStepInterval(0);
    world.setZonePort(zone.port());

    launcher.clock()->setTimeSource([this] { return now; });
    launcher.setLoginHost(QHostAddress(QHostAddress::LocalHost));
    launcher.setLoginPort(login.port());
    launcher.setWorldPort(world.port());
    launcher.setUserName(config.user);
    launcher.setPassword(PASSWORD);
    QObject::connect(&launcher, &Launcher::launchStageChanged,
                     [this] { stages.append(launcher.stage()); });
}

void LauncherRig::step()
{
    tick(STEP_MS);
}

void LauncherRig::advance(int ms)
{
    // In slices, so that a timer started by a handler during one tick loses
    // no more than a slice of its interval to that tick.
    for (; ms > MAX_SLICE_MS; ms -= MAX_SLICE_MS)
        tick(MAX_SLICE_MS);
    if (ms > 0)
        tick(ms);
}

void LauncherRig::tick(int ms)
{
    now += ms;
    QMetaObject::invokeMethod(launcher.clock(), "tick", Qt::DirectConnection);
    login.tick();
    world.tick();
    zone.tick();
    // Lets the sockets' notifications and the launcher's short Qt timer run;
    // protocol time does not move meanwhile.
    QEventLoop loop;
    QTimer::singleShot(1, &loop, &QEventLoop::quit);
    loop.exec();
}

bool LauncherRig::runUntil(const std::function<bool()> &done, int maxSteps)
{
    for (int i = 0; i < maxSteps && !done(); i++)
        step();
    return done();
}

bool LauncherRig::runToStage(LaunchStage stage, int maxSteps)
{
    return runUntil([this, stage] { return launcher.stage() == stage; }, maxSteps);
}

bool LauncherRig::staysAt(LaunchStage stage, int steps)
{
    for (int i = 0; i < steps; i++) {
        if (launcher.stage() != stage)
            return false;
        step();
    }
    return launcher.stage() == stage;
}

bool LauncherRig::walkToServerSelection()
{
    launcher.connectToLoginServer();
    return runToStage(eLaunchSelectServer);
}

bool LauncherRig::walkToCharacterSelection()
{
    if (!walkToServerSelection())
        return false;
    launcher.servers()->setCurrentServerIndex(0);
    launcher.play();
    return runToStage(eLaunchSelectCharacter);
}

bool LauncherRig::walkToLoadingZone()
{
    if (!walkToCharacterSelection())
        return false;
    launcher.characters()->setCurrentIndex(0);
    launcher.enterWorld();
    return runToStage(eLaunchLoadingZone);
}

int LauncherRig::serverLogged(const QString &part) const
{
    int count = 0;
    for (const QString &line : serverLog)
        count += line.contains(part) ? 1 : 0;
    return count;
}
