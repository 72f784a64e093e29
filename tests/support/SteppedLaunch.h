#ifndef TARVANE_TESTS_SUPPORT_STEPPEDLAUNCH_H
#define TARVANE_TESTS_SUPPORT_STEPPEDLAUNCH_H

#include "network/launcher/LaunchStage.h"

#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>

class Launcher;
class LoginServer;
class TestServer;
class WorldServer;
class ZoneServer;

// Drives a launcher and its test servers on loopback on one protocol clock that
// moves only when the test steps it. The rig that derives from it owns the launcher
// and the servers and hands them over with attach().
class SteppedLaunch
{
public:
    static constexpr int STEP_MS = 10;
    static constexpr int MAX_SLICE_MS = 100;

    SteppedLaunch() = default;
    SteppedLaunch(const SteppedLaunch &) = delete;
    SteppedLaunch &operator=(const SteppedLaunch &) = delete;

    // STEP_MS of protocol time: the launcher's clock and every server tick, then
    // what the sockets hold is handled.
    void step();
    // Moves protocol time on by ms in slices of at most MAX_SLICE_MS.
    void advance(int ms);
    bool runUntil(const std::function<bool()> &done, int maxSteps = 3000);
    bool runToStage(LaunchStage stage, int maxSteps = 3000);
    // Runs a while and says whether the stage stayed as it was.
    bool staysAt(LaunchStage stage, int steps = 30);

    bool walkToServerSelection();
    bool walkToCharacterSelection();

    // What a user who clicks through does on the page the launcher shows: log in, pick the
    // first server, pick the first character, from wherever the launcher has walked back to.
    static void actAsUser(Launcher &launcher);

    // How many server log lines contain part.
    int serverLogged(const QString &part) const;

    int64_t now = 1000;
    QStringList serverLog;
    // Every stage the launcher entered, in order.
    QVector<LaunchStage> stages;

protected:
    // Puts the servers and the launcher's clock on this protocol time, lets the
    // servers listen on free ports, stops the NPCs' own walking, points the world
    // server and the launcher at their peers' ports and records the server log and
    // the stages. Returns false when a server could not listen.
    bool attach(Launcher &launcher, LoginServer &login, WorldServer &world, ZoneServer &zone);
    // Points the launcher at the login server, with this account.
    void useTestLogin(const QString &user, const QString &password);

private:
    void tick(int ms);

    Launcher *m_launcher = nullptr;
    LoginServer *m_login = nullptr;
    QVector<TestServer *> m_servers;
};

#endif
