#include "network/launcher/Launcher.h"

#include "tests/network/launcher/LauncherRig.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

// Twenty logins while 3,000 loopback ports flood the three servers with session requests that
// are never followed up and with random datagrams. Bounded: a fixed number of datagrams per
// protocol step, and each login gets the time of its own timeout.
namespace {

const int PORTS = 3000;
const int LOGINS = 20;
// Session requests per step of 10 ms, and as many random datagrams: every port once a second.
const int REQUESTS_PER_STEP = PORTS / 100;
const int LOGIN_STEPS = (Launcher::BASE_TIMEOUT + 2000) / SteppedLaunch::STEP_MS;

class Flood
{
public:
    explicit Flood(const QVector<quint16> &targets) : m_targets(targets), m_random(26)
    {
        for (int i = 0; i < PORTS; i++) {
            m_sockets.push_back(std::make_unique<QUdpSocket>());
            m_sockets.back()->bind(QHostAddress(QHostAddress::LocalHost), 0);
        }
    }

    int bound() const
    {
        int count = 0;
        for (const auto &socket : m_sockets)
            count += socket->state() == QAbstractSocket::BoundState ? 1 : 0;
        return count;
    }

    void step()
    {
        for (int i = 0; i < REQUESTS_PER_STEP; i++) {
            QUdpSocket &socket = *m_sockets[size_t(m_next % PORTS)];
            const quint16 target = m_targets[m_next % m_targets.size()];
            m_next++;
            QByteArray request("\x00\x01", 2);
            for (quint32 value : {2u, quint32(m_random()), 512u}) {
                for (int shift = 24; shift >= 0; shift -= 8)
                    request.append(char((value >> shift) & 0xff));
            }
            socket.writeDatagram(request, QHostAddress(QHostAddress::LocalHost), target);
            QByteArray junk(int(8 + m_random() % 200), 0);
            for (char &byte : junk)
                byte = char(m_random());
            socket.writeDatagram(junk, QHostAddress(QHostAddress::LocalHost), target);
            sent += 2;
            // What the servers answer is read and thrown away.
            while (socket.hasPendingDatagrams())
                socket.receiveDatagram(0);
        }
    }

    int sent = 0;

private:
    std::vector<std::unique_ptr<QUdpSocket>> m_sockets;
    QVector<quint16> m_targets;
    std::mt19937 m_random;
    int m_next = 0;
};

TEST(LauncherFlood, LoginsSucceedWhileThreeThousandPortsFloodTheServers)
{
    LauncherRig rig(TestServerConfig::defaults(1));
    Flood flood({rig.login.port(), rig.world.port(), rig.zone.port()});
    ASSERT_EQ(flood.bound(), PORTS);
    // The flood is under way before the first login.
    for (int i = 0; i < 100; i++) {
        flood.step();
        rig.step();
    }
    int succeeded = 0;
    for (int login = 0; login < LOGINS; login++) {
        rig.launcher.connectToLoginServer();
        const bool listed = rig.runUntil(
            [&] {
                flood.step();
                return rig.launcher.stage() == eLaunchSelectServer ||
                       rig.launcher.stage() == eLaunchEnterLogin;
            },
            LOGIN_STEPS);
        if (listed && rig.launcher.stage() == eLaunchSelectServer)
            succeeded++;
        rig.launcher.toLoginEntry();
        rig.launcher.setNotice(QString());
    }
    RecordProperty("logins", succeeded);
    RecordProperty("flood datagrams", flood.sent);
    std::printf("logins during the flood: %d of %d (%d flood datagrams)\n", succeeded, LOGINS,
                flood.sent);
    EXPECT_EQ(succeeded, LOGINS);
    EXPECT_GT(rig.serverLogged("gives way"), 0);
}

} // namespace
