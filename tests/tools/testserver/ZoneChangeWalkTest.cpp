/*
 * Drives the client's launcher from login through character selection into one zone and then
 * through a gate into a second, with the login, world and zone servers running beside it. The
 * fixture builds the three servers from one configuration, attaches them to the stepped launch and
 * links the zone server to the world server. The test then compares the stages the launcher
 * passed, the servers' log and the launcher's own character entry.
 */
#include "tests/support/SteppedLaunch.h"
#include "tools/demo-world/DemoWorld.h"
#include "tools/testserver/LoginServer.h"
#include "tools/testserver/WorldServer.h"
#include "tools/testserver/ZoneServer.h"

#include "core/catalogue/ZonePoint.h"
#include "core/log/Log.h"
#include "network/launcher/Launcher.h"

#include <gtest/gtest.h>

namespace {

// The client's launcher against the three servers of the demo world, stepped on one
// protocol clock.
class ZoneChangeWalkTest : public testing::Test, public SteppedLaunch
{
protected:
    ZoneChangeWalkTest()
        : config(demoConfig()), login(config), world(config), zone(config), launcher(&log)
    {}

    static TestServerConfig demoConfig()
    {
        TestServerConfig demo = TestServerConfig::defaults(1);
        demo.demoWorld = true;
        return demo;
    }

    void SetUp() override
    {
        ASSERT_TRUE(attach(launcher, login, world, zone));
        useTestLogin(config.user, QStringLiteral("secret"));
        // Carries a character's new zone from the zone server over to the world server, which is a
        // separate object.
        QObject::connect(&zone, &ZoneServer::characterZoneChanged, &world,
                         &WorldServer::setCharacterZone);
    }

    // Members are built in this order: the servers' constructors take config and the launcher
    // takes the address of log, so both must stand before their users.
    TestServerConfig config;
    Log log;
    LoginServer login;
    WorldServer world;
    ZoneServer zone;
    Launcher launcher;
};

TEST_F(ZoneChangeWalkTest, TheGateLeadsIntoTheCaveThroughTheWorldServer)
{
    ASSERT_TRUE(walkToCharacterSelection());
    launcher.characters()->setCurrentIndex(0);
    // Kept as a copy, because current() is looked up again after the zone change.
    const QString name = launcher.characters()->current()->name;
    launcher.enterWorld();
    ASSERT_TRUE(runToStage(eLaunchLoadingZone));
    EXPECT_EQ(launcher.characters()->current()->zone, DemoWorld::VALLEY_ZONE_ID);
    // runToStage stopped at loading, so the stage is moved on by hand before the zone change
    // starts.
    launcher.setStage(eLaunchEnteredZone);

    const TestZonePoint gate = ZoneServer::zonePointsOf(DemoWorld::VALLEY_ZONE_ID)[0];
    ZonePoint point;
    point.pointID = gate.pointID;
    point.zoneID = gate.zoneID;
    point.x = gate.x;
    point.y = gate.y;
    point.z = gate.z;
    // Drops the stages of the first entry, so that the comparison below sees just those of the
    // zone change.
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
