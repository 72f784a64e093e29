/*
 * Runs a login, a world and a zone server in one process, set up from the command line.
 * readConfig() checks the options and fills one TestServerConfig, from which all three servers are
 * built; the first bad value ends the program before a port is opened. The servers' log signals
 * are connected before they listen, so that a failure can be reported, and the zone's real port
 * and zone changes are then passed to the world server. After that the event loop does the work.
 */
#include "core/cli/CommandLine.h"
#include "tools/testserver/LoginServer.h"
#include "tools/testserver/WorldServer.h"
#include "tools/testserver/ZoneServer.h"

#include "core/message/MessageInfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

// Searches the catalogue in order, starting at ID 1 and passing over IDs that have no entry or no
// name. The comparison is case-sensitive.
bool isMessageName(const QString &name)
{
    for (int id = 1; id < MessageInfo::ID_COUNT; ++id) {
        MessageInfo info;
        if (info.findByID(MessageID(id)) && info.name && name == QLatin1String(info.name))
            return true;
    }
    return false;
}

// False, with the problem recorded in line, for a bad value.
bool readPort(CommandLine &line, const QString &option, quint16 &port)
{
    // An option that was not given counts as success and leaves port at the default already in it.
    if (!line.isSet(option))
        return true;
    bool ok = false;
    const uint value = line.value(option).toUInt(&ok);
    // toUInt() fails on text, on a minus sign and on an empty value; the range test catches
    // numbers such as 70000, which the cast below would cut down to 4464.
    if (!ok || value > 65535)
        return line.fail(QStringLiteral("--%1 takes a port from 0 to 65535, not '%2'")
                             .arg(option, line.value(option)));
    port = static_cast<quint16>(value);
    return true;
}

// Works like readPort() for a signed count: the caller's value survives when the option is absent,
// and is not touched when the value is bad.
bool readCount(CommandLine &line, const QString &option, int maximum, int &count)
{
    if (!line.isSet(option))
        return true;
    bool ok = false;
    const int value = line.value(option).toInt(&ok);
    if (!ok || value < 0 || value > maximum)
        return line.fail(QStringLiteral("--%1 takes a whole number from 0 to %2, not '%3'")
                             .arg(option)
                             .arg(maximum)
                             .arg(line.value(option)));
    count = value;
    return true;
}

// Reads every value into config; false, with the problem recorded in line, for a bad one.
bool readConfig(CommandLine &line, TestServerConfig &config, QString &worldName)
{
    const QCommandLineParser &parser = line.parser();
    // Read before all the others because defaults() needs the count and overwrites the whole
    // config; an option stored earlier would be lost.
    int worldCount = 1;
    if (parser.isSet(QStringLiteral("worlds"))) {
        bool ok = false;
        worldCount = line.value(QStringLiteral("worlds")).toInt(&ok);
        if (!ok || worldCount < 1 || worldCount > 2)
            return line.fail(QStringLiteral("--worlds takes 1 or 2, not '%1'")
                                 .arg(line.value(QStringLiteral("worlds"))));
    }
    config = TestServerConfig::defaults(worldCount);
    if (!readPort(line, QStringLiteral("login-port"), config.loginPort) ||
        !readPort(line, QStringLiteral("world-port"), config.worldPort) ||
        !readPort(line, QStringLiteral("zone-port"), config.zonePort))
        return false;
    if (parser.isSet(QStringLiteral("user")))
        config.user = parser.value(QStringLiteral("user"));
    // The config receives only the digest of the password, not its text.
    if (parser.isSet(QStringLiteral("password")))
        config.passwordDigest =
            TestServerConfig::digestOf(parser.value(QStringLiteral("password")));
    if (parser.isSet(QStringLiteral("loss"))) {
        bool ok = false;
        config.loss = line.value(QStringLiteral("loss")).toDouble(&ok);
        if (!ok || config.loss < 0.0 || config.loss > 1.0)
            return line.fail(QStringLiteral("--loss takes a fraction from 0 to 1, not '%1'")
                                 .arg(line.value(QStringLiteral("loss"))));
    }
    if (parser.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        config.seed = line.value(QStringLiteral("seed")).toUInt(&ok);
        if (!ok)
            return line.fail(QStringLiteral("--seed takes a non-negative whole number, not '%1'")
                                 .arg(line.value(QStringLiteral("seed"))));
    }
    config.resend = !parser.isSet(QStringLiteral("no-resend"));
    // "SendCharInfo" goes into the list of messages withheld for good, while "SendCharInfo:2" sets
    // a count of 2. Giving the same name with a count again replaces the earlier count.
    for (const QString &value : parser.values(QStringLiteral("withhold"))) {
        const QStringList parts = value.split(QLatin1Char(':'));
        const QString &name = parts.first();
        // More than one colon is refused here. With exactly one, toInt() on the next line
        // overwrites ok, so "NAME:" with nothing after the colon fails as well.
        bool ok = parts.size() <= 2;
        const int times = parts.size() == 2 ? parts[1].toInt(&ok) : 0;
        // SessionDisconnect belongs to the session layer rather than to the messages, so it is
        // compared by hand; it takes no count.
        const bool disconnect = name == QLatin1String("SessionDisconnect");
        if (!ok || times < 0 || (disconnect && parts.size() == 2) ||
            (!disconnect && !isMessageName(name)))
            return line.fail(QStringLiteral("--withhold takes a message name, optionally "
                                            "followed by :N, or SessionDisconnect, not '%1'")
                                 .arg(value));
        if (parts.size() == 2)
            config.withheldTimes.insert(name, times);
        else
            config.withheld.append(name);
    }
    config.logoutAtOnce = parser.isSet(QStringLiteral("logout-at-once"));
    worldName = parser.isSet(QStringLiteral("world")) ? line.value(QStringLiteral("world"))
                                                      : QStringLiteral("demo");
    if (worldName != QLatin1String("demo") && worldName != QLatin1String("bare"))
        return line.fail(QStringLiteral("--world takes demo or bare, not '%1'").arg(worldName));
    config.demoWorld = worldName == QLatin1String("demo");
    // Has to be set before readCount(), which leaves it alone when --fight-interval is missing. An
    // explicit 0 replaces it and stops the fights.
    config.fightInterval = 2000;
    // The limits keep the NPCs' spawn IDs within 2000 to 2999 and both intervals within an hour.
    if (!readCount(line, QStringLiteral("npcs"), 1000, config.npcCount) ||
        !readCount(line, QStringLiteral("npc-step"), 3600000, config.npcStepInterval) ||
        !readCount(line, QStringLiteral("fight-interval"), 3600000, config.fightInterval))
        return false;
    config.compression = !parser.isSet(QStringLiteral("no-compression"));
    config.combine = parser.isSet(QStringLiteral("combine"));
    return true;
}

void printLine(const QString &line)
{
    // The text is passed as an argument and not as the format, since log lines carry chat in which
    // a percent sign may occur. The flush makes each line appear at once when the output goes to a
    // pipe or a file, where stdout is normally buffered in blocks.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to exist before the servers, whose timers and signals depend on it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvane-testserver"));

    CommandLine line(
        QStringLiteral("tarvane-testserver"),
        QStringLiteral("Local login, world and zone server on 127.0.0.1 for one account."));
    line.addOptions({
        {QStringLiteral("login-port"), QStringLiteral("Login server port (default 5998)."),
         QStringLiteral("N")},
        {QStringLiteral("world-port"), QStringLiteral("World server port (default 9000)."),
         QStringLiteral("N")},
        {QStringLiteral("zone-port"), QStringLiteral("Zone server port (default 7000)."),
         QStringLiteral("N")},
        {QStringLiteral("user"), QStringLiteral("The account's user name (default tester)."),
         QStringLiteral("NAME")},
        {QStringLiteral("password"), QStringLiteral("The account's password (default secret)."),
         QStringLiteral("TEXT")},
        {QStringLiteral("worlds"), QStringLiteral("Number of world servers listed, 1 or 2."),
         QStringLiteral("N")},
        {QStringLiteral("loss"),
         QStringLiteral("Fraction of datagrams dropped in each direction, 0 to 1."),
         QStringLiteral("P")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the loss and key generators."),
         QStringLiteral("N")},
        {QStringLiteral("no-compression"), QStringLiteral("Offer sessions without compression.")},
        {QStringLiteral("no-resend"),
         QStringLiteral("Never send a packet twice, neither on a timer nor when the client asks "
                        "for it: a server that relies on the client to recover.")},
        {QStringLiteral("withhold"),
         QStringLiteral("Never send the message NAME (for instance SendCharInfo, SendExpZonein, "
                        "LogoutReply), or SessionDisconnect for the session disconnect; "
                        "NAME:N leaves it out only the first N times; may be given more than "
                        "once."),
         QStringLiteral("NAME")},
        {QStringLiteral("logout-at-once"),
         QStringLiteral("End the zone session right after the LogoutReply, so that both reach "
                        "the client together.")},
        {QStringLiteral("world"),
         QStringLiteral("demo: the demo world's zone points, gate and ground object "
                        "(default); bare: zones with spawns only."),
         QStringLiteral("NAME")},
        {QStringLiteral("combine"), QStringLiteral("Send packets together as Combined packets.")},
        {QStringLiteral("npcs"), QStringLiteral("Number of NPCs in the valley (default 3)."),
         QStringLiteral("N")},
        {QStringLiteral("npc-step"),
         QStringLiteral("Milliseconds between NPC steps, 0 to stand still (default 500)."),
         QStringLiteral("MS")},
        {QStringLiteral("fight-interval"),
         QStringLiteral("Milliseconds between blows of the NPCs' fights, 0 for peace "
                        "(default 2000)."),
         QStringLiteral("MS")},
    });
    TestServerConfig config;
    QString worldName;
    // The order matters: readConfig() reads what parse() has taken in, and is skipped when parse()
    // returns false.
    if (!line.parse(app.arguments()) || !readConfig(line, config, worldName)) {
        line.print();
        return line.exitCode();
    }

    LoginServer login(config);
    WorldServer world(config);
    ZoneServer zone(config);
    // Holds the newest log line of any of the three servers for the error message below.
    QString lastLine;
    // The casts give the list a single element type; three different pointer types would not form
    // one.
    for (TestServer *server : {static_cast<TestServer *>(&login), static_cast<TestServer *>(&world),
                               static_cast<TestServer *>(&zone)}) {
        QObject::connect(server, &TestServer::logLine, &printLine);
        QObject::connect(server, &TestServer::logLine,
                         [&lastLine](const QString &text) { lastLine = text; });
    }

    // The servers start in turn and the first failure skips the rest, so lastLine still belongs to
    // the server that failed.
    if (!login.listen(config.loginPort) || !world.listen(config.worldPort) ||
        !zone.listen(config.zonePort)) {
        // The server's last line says which port and why.
        std::fprintf(stderr, "tarvane-testserver: %s\n", qPrintable(lastLine));
        return 1;
    }
    // Asked for after listen(), so that the port in use is passed on even if the configured one
    // was 0. No client can have been told the old value, because datagrams are not handled before
    // exec().
    world.setZonePort(zone.port());
    // Keeps the world's character list in step, so that a client coming back after a zone change
    // finds its character in the new zone.
    QObject::connect(&zone, &ZoneServer::characterZoneChanged, &world,
                     &WorldServer::setCharacterZone);
    printLine(QStringLiteral("user '%1', %2 world(s), loss %3, seed %4, %5 zones, %6 NPC(s)")
                  .arg(config.user)
                  .arg(config.worlds.size())
                  .arg(config.loss)
                  .arg(config.seed)
                  .arg(worldName)
                  .arg(config.npcCount));
    // The zone's NPC and fight timers, started in its constructor, begin to fire only now.
    return app.exec();
}
