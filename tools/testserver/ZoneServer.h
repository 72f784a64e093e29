#ifndef TARVANE_TOOLS_TESTSERVER_ZONESERVER_H
#define TARVANE_TOOLS_TESTSERVER_ZONESERVER_H

#include "tools/testserver/TestMessageWriter.h"
#include "tools/testserver/TestServer.h"

#include "core/catalogue/ZoneInfo.h"

#include <QHash>

// Zone entry in the order the client drives it (ZoneEntry, ReqNewZone,
// ReqClientSpawn, SendExpZonein) with the zone's points, door and ground
// object; NPCs walking in circles round the zone's safe point, fighting each
// other, dying and rising again; chat echoed to everyone and answered by the
// NPC it names or, in the demo world, by moving the player for the chat
// commands; zone changes between the valley and the cave; logout. Players
// learn their hit points once in the zone, and everyone those of an NPC that
// is struck.
class ZoneServer : public TestServer
{
    Q_OBJECT

public:
    static constexpr quint32 FIRST_PLAYER_SPAWN_ID = 1000;
    static constexpr quint32 FIRST_NPC_SPAWN_ID = 2000;
    static constexpr float NPC_CIRCLE_RADIUS = 20.0f;
    // Turn of each NPC round its circle per step, in degrees.
    static constexpr float NPC_STEP_DEGREES = 10.0f;
    static constexpr int NPC_HIT_POINTS = 30;
    static constexpr int NPC_HIT_DAMAGE = 10;
    // A player's hit points: the base and so many more per level.
    static constexpr int PLAYER_BASE_HIT_POINTS = 20;
    static constexpr int PLAYER_HIT_POINTS_PER_LEVEL = 10;
    // A winner of a fight takes up the next weapon in the primary hand.
    static constexpr quint8 PRIMARY_SLOT = 7;
    static constexpr quint16 WEAPON_MATERIALS = 2;
    // The gate between the valley and the cave.
    static constexpr quint8 GATE_DOOR_ID = 1;
    static constexpr quint8 DOOR_OPEN = 0;

    explicit ZoneServer(const TestServerConfig &config, QObject *parent = nullptr);

    const ZoneInfo &zone() const { return m_zone; }
    const QVector<TestSpawn> &npcs() const { return m_npcs; }
    const QVector<int> &npcHitPoints() const { return m_npcHitPoints; }
    // Index of the NPC lying dead, or -1.
    int corpse() const { return m_corpse; }
    // 0 stops the movement timer; stepNpcs() then moves them.
    void setNpcStepInterval(int milliseconds);
    // 0 stops the fight timer; stepFight() then strikes the blows.
    void setFightInterval(int milliseconds);

    // Where a client crossing a zone line of the zone lands.
    static QVector<TestZonePoint> zonePointsOf(unsigned short zoneID);
    // The objects lying in the zone.
    static QVector<TestGroundObject> groundObjectsOf(unsigned short zoneID);

signals:
    // The character left for another zone and enters there from now on.
    void characterZoneChanged(const QString &name, unsigned short zoneID);

public slots:
    // Moves every living NPC one step and sends its ClientUpdate to every
    // client in the NPCs' zone that has received the zone's spawns.
    void stepNpcs();
    // One blow: each NPC in turn hits the next one; the third blow kills.
    // The killer changes weapons; the next step raises the NPC again in its
    // corpse's place, under the corpse's spawn ID.
    void stepFight();

protected:
    void handleMessage(TestPeerSession &session, quint16 opcode, const QByteArray &body) override;
    void sessionClosed(TestPeerSession &session) override;

private:
    struct Player
    {
        TestSpawn spawn;
        ZoneInfo zone;
        int hitPoints = 0;
        bool spawnsSent = false;
    };

    struct ZoneChange
    {
        ZoneInfo zone;
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
    };

    void handleZoneEntry(TestPeerSession &session, const QByteArray &body);
    void handleReqClientSpawn(TestPeerSession &session, Player &player);
    void handleClientUpdate(TestPeerSession &session, const QByteArray &body);
    void handleChannelMessage(TestPeerSession &session, const QByteArray &body);
    void handleZoneChange(TestPeerSession &session, const QByteArray &body);
    // "#goto y x z" moves the player within its zone, "#zone name" sends it
    // to that zone's safe point; false for any other text.
    bool answerCommand(TestPeerSession &session, const Player &player, const QString &text);
    void answerChat(TestPeerSession &session, const Player &player, unsigned int channel,
                    const QString &text);
    void placeNpc(TestSpawn &npc, int index) const;
    void respawnCorpse();
    // To every client in the NPCs' zone that has its spawns.
    void sendToNpcZone(const QByteArray &payload);

    ZoneInfo m_zone;
    QVector<TestSpawn> m_npcs;
    QVector<int> m_npcHitPoints;
    int m_corpse = -1;
    int m_step = 0;
    int m_fightTurn = 0;
    quint32 m_nextPlayerSpawnID = FIRST_PLAYER_SPAWN_ID;
    QHash<TestPeerSession *, Player> m_players;
    // Granted zone changes by character name, taken up by the next ZoneEntry.
    QHash<QString, ZoneChange> m_zoneChanges;
    // Where characters went after leaving their configured zone.
    QHash<QString, unsigned short> m_characterZones;
    QTimer m_npcTimer;
    QTimer m_fightTimer;
};

#endif
