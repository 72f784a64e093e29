#include "ClientRig.h"

#include "core/catalogue/ZoneInfo.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "network/Clock.h"
#include "tools/assetkit/TextureWriter.h"
#include "tools/assetkit/ZoneArchiveWriter.h"

#include <QEventLoop>
#include <QTimer>

ClientRig::ClientRig(const TestServerConfig &serverConfig, bool create)
    : config(serverConfig), login(config), world(config), zone(config), launcher(&log),
      credentials(new MemoryCredentialStore())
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
    launcher.setWorldPort(world.port());
    QObject::connect(&launcher, &Launcher::launchStageChanged,
                     [this] { stages.append(launcher.stage()); });
    if (create) {
        createGame();
        useTestLogin();
    }
}

ClientRig::~ClientRig()
{
    if (!game)
        delete credentials;
}

void ClientRig::createGame()
{
    game = std::make_unique<Game>(&log, &launcher, credentials);
    game->setAssetPath(assets.path());
}

void ClientRig::useTestLogin()
{
    launcher.setLoginHost(QHostAddress(QHostAddress::LocalHost));
    launcher.setLoginPort(login.port());
    launcher.setUserName(config.user);
    launcher.setPassword(password());
}

GameClient *ClientRig::client() const
{
    return game ? game->client() : nullptr;
}

QString ClientRig::zoneName() const
{
    ZoneInfo info;
    return info.findByID(zoneID()) ? info.shortName : QString();
}

unsigned short ClientRig::zoneID() const
{
    return config.characters.isEmpty() ? 0 : config.characters.first().zoneID;
}

bool ClientRig::writeZone()
{
    ZoneArchiveWriter writer(zoneName());
    ZoneArchiveWriter::Material floor;
    floor.name = "FLOOR";
    floor.textures.append(TextureWriter::solidBmp(4, 4, qRgb(0, 128, 0)));
    writer.addMaterial(floor);
    writer.addRegion(ZoneArchiveWriter::floorRegion(-500.0f, -500.0f, 500.0f, 500.0f, 0.0f));
    writer.setRegionTree(ZoneArchiveWriter::stripTree(1, -500.0f, 1000.0f));
    return writer.writeFile(assets.path());
}

void ClientRig::step()
{
    tick(STEP_MS);
}

void ClientRig::advance(int ms)
{
    for (; ms > MAX_SLICE_MS; ms -= MAX_SLICE_MS)
        tick(MAX_SLICE_MS);
    if (ms > 0)
        tick(ms);
}

void ClientRig::tick(int ms)
{
    now += ms;
    QMetaObject::invokeMethod(launcher.clock(), "tick", Qt::DirectConnection);
    login.tick();
    world.tick();
    zone.tick();
    // Lets the sockets' notifications and the launcher's short Qt timer run; protocol time
    // does not move meanwhile.
    QEventLoop loop;
    QTimer::singleShot(1, &loop, &QEventLoop::quit);
    loop.exec();
}

bool ClientRig::runUntil(const std::function<bool()> &done, int maxSteps)
{
    for (int i = 0; i < maxSteps && !done(); i++)
        step();
    return done();
}

bool ClientRig::runToStage(LaunchStage stage, int maxSteps)
{
    return runUntil([this, stage] { return launcher.stage() == stage; }, maxSteps);
}

bool ClientRig::walkToServerSelection()
{
    launcher.connectToLoginServer();
    return runToStage(eLaunchSelectServer);
}

bool ClientRig::walkToCharacterSelection()
{
    if (!walkToServerSelection())
        return false;
    launcher.servers()->setCurrentServerIndex(0);
    launcher.play();
    return runToStage(eLaunchSelectCharacter);
}

bool ClientRig::walkIntoZone()
{
    if (!writeZone() || !walkToCharacterSelection())
        return false;
    launcher.characters()->setCurrentIndex(0);
    launcher.enterWorld();
    return runToStage(eLaunchEnteredZone);
}

void ClientRig::deliver(Message &message)
{
    emit launcher.messageReceived(message);
}

int ClientRig::serverLogged(const QString &part) const
{
    int count = 0;
    for (const QString &line : serverLog)
        count += line.contains(part) ? 1 : 0;
    return count;
}
