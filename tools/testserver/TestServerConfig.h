#ifndef TARVANE_TOOLS_TESTSERVER_TESTSERVERCONFIG_H
#define TARVANE_TOOLS_TESTSERVER_TESTSERVERCONFIG_H

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// One world server of the server list. Every world is served by the same
// world port on loopback; the list only differs in identifier and name.
struct TestWorld
{
    unsigned int serverID = 0;
    QString name;
    // 2 up, 1 down; play is refused on a world that is down.
    int status = 2;
    unsigned int playerCount = 0;
};

struct TestCharacter
{
    QString name;
    unsigned int race = 1;
    unsigned int classID = 1;
    unsigned char level = 1;
    unsigned short zoneID = 0;
    unsigned char gender = 0;
};

// The one account the servers accept and everything they tell the client.
// The password is held only as its SHA-1 digest.
struct TestServerConfig
{
    static constexpr quint16 DEFAULT_LOGIN_PORT = 5998;
    static constexpr quint16 DEFAULT_WORLD_PORT = 9000;
    static constexpr quint16 DEFAULT_ZONE_PORT = 7000;
    // At most 15 characters: the client reads it from a 16-byte field.
    static constexpr const char *DEFAULT_SESSION_KEY = "TESTKEY00000001";

    quint16 loginPort = DEFAULT_LOGIN_PORT;
    quint16 worldPort = DEFAULT_WORLD_PORT;
    quint16 zonePort = DEFAULT_ZONE_PORT;

    QString user = QStringLiteral("tester");
    QByteArray passwordDigest = digestOf(QStringLiteral("secret"));
    QString sessionKey = QString::fromLatin1(DEFAULT_SESSION_KEY);
    unsigned int accountID = 1001;

    QVector<TestWorld> worlds;
    QVector<TestCharacter> characters;

    // Session format offered in every session response.
    bool compression = true;
    // Packets sent together go out as one Combined packet where they fit.
    bool combine = false;
    // Fraction of datagrams dropped in each direction, from a PRNG seeded
    // with seed.
    double loss = 0.0;
    quint32 seed = 1;
    // Fraction of datagrams, in each direction, that go twice, and that are held back for
    // reorderMinMs to reorderMaxMs so that later ones overtake them; from the same PRNG.
    double duplication = 0.0;
    double reorder = 0.0;
    int reorderMinMs = 20;
    int reorderMaxMs = 80;
    // False: nothing is ever sent twice, neither on a timer nor for an out-of-order
    // request; a server that relies on the client to recover.
    bool resend = true;
    // Names of messages never sent (as the message registry names them), and
    // "SessionDisconnect" for the session disconnect.
    QStringList withheld;
    // Messages left out only the given number of times, each server counting its own.
    QMap<QString, int> withheldTimes;
    // The session ends right after the LogoutReply, not once it is acknowledged, so that
    // the reply and the disconnect may arrive together.
    bool logoutAtOnce = false;

    // The demo world's zone points, gate door and ground object go out with
    // the spawns; without it zones are entered bare.
    bool demoWorld = false;
    int npcCount = 3;
    // Interval of the NPC movement timer; 0 leaves movement to explicit steps.
    int npcStepInterval = 500;
    // Interval of the fight timer; 0 leaves fights to explicit steps.
    int fightInterval = 0;

    // One or two worlds, three characters in the first zone of the catalogue.
    static TestServerConfig defaults(int worldCount = 1);
    // SHA-1 of the password's 8-bit text, as the client computes it.
    static QByteArray digestOf(const QString &password);
};

#endif
