/*
 * Starts a login, a world and a zone server inside the test process and wires them together. Their
 * log lines gather in one list and they all read the same clock, so a test controls time and sees
 * everything they report.
 */
#ifndef TARVANE_TESTS_TOOLS_TESTSERVER_SERVERFIXTURE_H
#define TARVANE_TESTS_TOOLS_TESTSERVER_SERVERFIXTURE_H

#include "TestClient.h"

#include "tools/testserver/LoginServer.h"
#include "tools/testserver/WorldServer.h"
#include "tools/testserver/ZoneServer.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// The three servers on free loopback ports, with their timers stopped and a
// clock that only the test moves.
class ServerFixture : public testing::Test
{
protected:
    void SetUp() override { start(TestServerConfig::defaults(2)); }

    // May be called again with another config: the old servers are destroyed and the ports change,
    // but time and logLines carry on.
    void start(const TestServerConfig &config)
    {
        m_config = config;
        m_config.npcStepInterval = 0;
        login = std::make_unique<LoginServer>(m_config);
        world = std::make_unique<WorldServer>(m_config);
        zone = std::make_unique<ZoneServer>(m_config);
        for (TestServer *server :
             {static_cast<TestServer *>(login.get()), static_cast<TestServer *>(world.get()),
              static_cast<TestServer *>(zone.get())}) {
            server->setTickInterval(0);
            server->setTimeSource([this]() { return time; });
            QObject::connect(server, &TestServer::logLine,
                             [this](const QString &line) { logLines.append(line); });
            ASSERT_TRUE(server->listen(0));
        }
        // The zone's port is known only after listen(0) has picked one.
        world->setZonePort(zone->port());
        QObject::connect(zone.get(), &ZoneServer::characterZoneChanged, world.get(),
                         &WorldServer::setCharacterZone);
    }

    const TestServerConfig &config() const { return m_config; }

    // Declared before the servers because their callbacks use time and logLines; members are
    // destroyed in reverse order, so the servers go first.
    qint64 time = 0;
    QStringList logLines;
    std::unique_ptr<LoginServer> login;
    std::unique_ptr<WorldServer> world;
    std::unique_ptr<ZoneServer> zone;

private:
    TestServerConfig m_config;
};

#endif
