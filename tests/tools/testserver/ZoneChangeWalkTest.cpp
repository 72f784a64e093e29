#include "tools/demo-world/DemoWorld.h"
#include "tools/testserver/LoginServer.h"
#include "tools/testserver/WorldServer.h"
#include "tools/testserver/ZoneServer.h"

#include "core/catalogue/ZonePoint.h"
#include "core/log/Log.h"
#include "network/Clock.h"
#include "network/Launcher.h"

#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

// The client's launcher against the three servers of the demo world, on one
// protocol clock that moves only when the test steps it.
class ZoneChangeWalkTest : public testing::Test
{
protected:
    ZoneChangeWalkTest()
        : config(demoConfig()), login(config), world(config), zone(config), launcher(&log)
    {}

    static TestServerConfig demoConfig()
    {
        TestServerConfig demo = TestServerConfig::defaults(1);
        demo.demoWorld = true;
        demo.npcStepInterval = 0;
        return demo;
    }

    void SetUp() override
    {
        for (TestServer *server :
             {static_cast<TestServer *>(&login), static_cast<TestServer *>(&world),
              static_cast<TestServer *>(&zone)}) {
            server->setTimeSource([this] { return qint64(now); });
            server->setTickInterval(0);
            QObject::connect(server, &TestServer::logLine,
                             [this](const QString &line) { serverLog.append(line); });
            ASSERT_TRUE(server->listen(0));
        }
        world.setZonePort(zone.port());
        QObject::connect(&zone, &ZoneServer::characterZoneChanged, &world,
                         &WorldServer::setCharacterZone);
        launcher.clock()->setTimeSource([this] { return now; });
        launcher.setLoginHost(QHostAddress(QHostAddress::LocalHost));
        launcher.setLoginPort(login.port());
        launcher.setWorldPort(world.port());
        launcher.setUserName(config.user);
        launcher.setPassword(QStringLiteral("secret"));
        QObject::connect(&launcher, &Launcher::launchStageChanged,
                         [this] { stages.append(launcher.stage()); });
    }

    void step()
    {
        now += 10;
        QMetaObject::invokeMethod(launcher.clock(), "tick", Qt::DirectConnection);
        login.tick();
        world.tick();
        zone.tick();
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }

    bool runToStage(LaunchStage stage)
    {
        for (int i = 0; i < 3000 && launcher.stage() != stage; ++i)
            step();
        return launcher.stage() == stage;
    }

    int serverLogged(const QString &part) const { return serverLog.filter(part).size(); }

    int64_t now = 1000;
    TestServerConfig config;
    Log log;
    QStringList serverLog;
    QVector<LaunchStage> stages;
    LoginServer login;
    WorldServer world;
    ZoneServer zone;
    Launcher launcher;
};

TEST_F(ZoneChangeWalkTest, TheGateLeadsIntoTheCaveThroughTheWorldServer)
{
    launcher.connectToLoginServer();
    ASSERT_TRUE(runToStage(eLaunchSelectServer));
    launcher.servers()->setCurrentServerIndex(0);
    launcher.play();
    ASSERT_TRUE(runToStage(eLaunchSelectCharacter));
    launcher.characters()->setCurrentIndex(0);
    const QString name = launcher.characters()->current()->name;
    launcher.enterWorld();
    ASSERT_TRUE(runToStage(eLaunchLoadingZone));
    EXPECT_EQ(launcher.characters()->current()->zone, DemoWorld::VALLEY_ZONE_ID);
    launcher.setStage(eLaunchEnteredZone);

    const TestZonePoint gate = ZoneServer::zonePointsOf(DemoWorld::VALLEY_ZONE_ID)[0];
    ZonePoint point;
    point.pointID = gate.pointID;
    point.zoneID = gate.zoneID;
    point.x = gate.x;
    point.y = gate.y;
    point.z = gate.z;
    stages.clear();
    launcher.changeZone(point);
    // Several stages may pass within one step; the order is what counts.
    ASSERT_TRUE(runToStage(eLaunchLoadingZone));
    EXPECT_EQ(stages,
              (QVector<LaunchStage>{eLaunchChangingZone, eLaunchEnteringWorld, eLaunchEnteredWorld,
                                    eLaunchEnteringZone, eLaunchLoadingZone}));

    EXPECT_EQ(serverLogged(QStringLiteral("changing zones")), 1);
    EXPECT_EQ(
        serverLogged(QStringLiteral("'%1' enters zone %2").arg(name).arg(DemoWorld::CAVE_ZONE_ID)),
        1);
    ASSERT_NE(launcher.characters()->current(), nullptr);
    EXPECT_EQ(launcher.characters()->current()->name, name);
    EXPECT_EQ(launcher.characters()->current()->zone, DemoWorld::CAVE_ZONE_ID);
}

} // namespace
