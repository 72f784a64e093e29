#ifndef TARVANE_TOOLS_TESTSERVER_ZONESERVER_H
#define TARVANE_TOOLS_TESTSERVER_ZONESERVER_H

#include "tools/testserver/TestMessageWriter.h"
#include "tools/testserver/TestServer.h"

#include "core/catalogue/ZoneInfo.h"

#include <QHash>

// Zone entry in the order the client drives it (ZoneEntry, ReqNewZone,
// ReqClientSpawn, SendExpZonein), NPCs walking in circles round the zone's
// safe point, chat echoed to everyone in the zone, logout.
class ZoneServer : public TestServer
{
    Q_OBJECT

public:
    static constexpr quint32 FIRST_PLAYER_SPAWN_ID = 1000;
    static constexpr quint32 FIRST_NPC_SPAWN_ID = 2000;
    static constexpr float NPC_CIRCLE_RADIUS = 20.0f;
    // Turn of each NPC round its circle per step, in degrees.
    static constexpr float NPC_STEP_DEGREES = 10.0f;

    explicit ZoneServer(const TestServerConfig &config, QObject *parent = nullptr);

    const ZoneInfo &zone() const { return m_zone; }
    const QVector<TestSpawn> &npcs() const { return m_npcs; }
    // 0 stops the movement timer; stepNpcs() then moves them.
    void setNpcStepInterval(int milliseconds);

public slots:
    // Moves every NPC one step and sends its ClientUpdate to every client
    // that has received the zone's spawns.
    void stepNpcs();

protected:
    void handleMessage(TestPeerSession &session, quint16 opcode, const QByteArray &body) override;
    void sessionClosed(TestPeerSession &session) override;

private:
    struct Player
    {
        TestSpawn spawn;
        ZoneInfo zone;
        bool spawnsSent = false;
    };

    void handleZoneEntry(TestPeerSession &session, const QByteArray &body);
    void handleClientUpdate(TestPeerSession &session, const QByteArray &body);
    void handleChannelMessage(TestPeerSession &session, const QByteArray &body);
    void placeNpc(TestSpawn &npc, int index) const;

    ZoneInfo m_zone;
    QVector<TestSpawn> m_npcs;
    int m_step = 0;
    quint32 m_nextPlayerSpawnID = FIRST_PLAYER_SPAWN_ID;
    QHash<TestPeerSession *, Player> m_players;
    QTimer m_npcTimer;
};

#endif
