/*
 * Runs a whole login on a simulated clock. attach() makes the launcher's clock and the servers
 * read the member now, and tick() is the one place here that advances it, ticks everybody and then
 * lets Qt deliver what the sockets hold. The waiting and walking methods are loops over step(), so
 * their limits count protocol time, not real time.
 */
#include "tests/support/SteppedLaunch.h"

#include "network/launcher/Launcher.h"
#include "network/time/Clock.h"
#include "tools/testserver/LoginServer.h"
#include "tools/testserver/WorldServer.h"
#include "tools/testserver/ZoneServer.h"

#include <QEventLoop>
#include <QTimer>

bool SteppedLaunch::attach(Launcher &launcher, LoginServer &login, WorldServer &world,
                           ZoneServer &zone)
{
    m_launcher = &launcher;
    m_login = &login;
    m_servers = {&login, &world, &zone};
    bool listening = true;
    for (TestServer *server : qAsConst(m_servers)) {
        // The time sources and log handlers capture this, so the servers must not tick or log
        // after this object is gone.
        server->setTimeSource([this] { return qint64(now); });
        server->setTickInterval(0);
        QObject::connect(server, &TestServer::logLine,
                         [this](const QString &line) { serverLog.append(line); });
        // listen() stands first, so that the remaining servers are still started after one has
        // failed.
        listening = server->listen(0) && listening;
    }
    zone.setNpcStepInterval(0);
    // The ports are known only once listen(0) has picked them, hence after the loop.
    world.setZonePort(zone.port());
    launcher.setWorldPort(world.port());
    launcher.clock()->setTimeSource([this] { return now; });
    QObject::connect(&launcher, &Launcher::launchStageChanged,
                     [this] { stages.append(m_launcher->stage()); });
    return listening;
}

void SteppedLaunch::useTestLogin(const QString &user, const QString &password)
{
    m_launcher->setLoginHost(QHostAddress(QHostAddress::LocalHost));
    // Needs attach() to have run, which sets m_login and gives it its port.
    m_launcher->setLoginPort(m_login->port());
    m_launcher->setUserName(user);
    m_launcher->setPassword(password);
}

void SteppedLaunch::step()
{
    tick(STEP_MS);
}

void SteppedLaunch::advance(int ms)
{
    // In slices, so that a timer started by a handler during one tick loses
    // no more than a slice of its interval to that tick.
    for (; ms > MAX_SLICE_MS; ms -= MAX_SLICE_MS)
        tick(MAX_SLICE_MS);
    // The rest of at most one slice: advance(250) ticks 100, 100 and 50, and advance(0) does
    // nothing.
    if (ms > 0)
        tick(ms);
}

void SteppedLaunch::tick(int ms)
{
    // Time moves first, so that the clock's and the servers' handlers already see the new value.
    now += ms;
    QMetaObject::invokeMethod(m_launcher->clock(), "tick", Qt::DirectConnection);
    for (TestServer *server : m_servers)
        server->tick();
    // Lets the sockets' notifications and the launcher's short Qt timer run;
    // protocol time does not move meanwhile.
    QEventLoop loop;
    QTimer::singleShot(1, &loop, &QEventLoop::quit);
    loop.exec();
}

bool SteppedLaunch::runUntil(const std::function<bool()> &done, int maxSteps)
{
    // A condition that already holds costs no step. The default 3000 steps of 10 ms allow 30
    // seconds of protocol time.
    for (int i = 0; i < maxSteps && !done(); i++)
        step();
    return done();
}

bool SteppedLaunch::runToStage(LaunchStage stage, int maxSteps)
{
    return runUntil([this, stage] { return m_launcher->stage() == stage; }, maxSteps);
}

bool SteppedLaunch::staysAt(LaunchStage stage, int steps)
{
    // Looks before each step and after the last; a stage left and entered again within one step
    // goes unnoticed, though stages records it.
    for (int i = 0; i < steps; i++) {
        if (m_launcher->stage() != stage)
            return false;
        step();
    }
    return m_launcher->stage() == stage;
}

bool SteppedLaunch::walkToServerSelection()
{
    m_launcher->connectToLoginServer();
    return runToStage(eLaunchSelectServer);
}

bool SteppedLaunch::walkToCharacterSelection()
{
    if (!walkToServerSelection())
        return false;
    m_launcher->servers()->setCurrentServerIndex(0);
    m_launcher->play();
    return runToStage(eLaunchSelectCharacter);
}

int SteppedLaunch::serverLogged(const QString &part) const
{
    // Counts lines, not occurrences, and minds upper and lower case.
    return serverLog.filter(part).size();
}

void SteppedLaunch::actAsUser(Launcher &launcher)
{
    switch (launcher.stage()) {
    case eLaunchEnterLogin:
        launcher.connectToLoginServer();
        break;
    case eLaunchSelectServer:
        launcher.servers()->setCurrentServerIndex(0);
        launcher.play();
        break;
    case eLaunchSelectCharacter:
        launcher.characters()->setCurrentIndex(0);
        launcher.enterWorld();
        break;
    // Other stages need no user, so this can be called repeatedly while the launch runs.
    default:
        break;
    }
}
