#ifndef TARVANE_TOOLS_TESTSERVER_TESTMESSAGEWRITER_H
#define TARVANE_TOOLS_TESTSERVER_TESTMESSAGEWRITER_H

#include "tools/testserver/TestServerConfig.h"

#include <QByteArray>
#include <QString>
#include <QVector>

struct ZoneInfo;

// A spawn as the zone server keeps it: what goes into a spawn record and a
// position block.
struct TestSpawn
{
    QString name;
    quint32 spawnID = 0;
    // 0 player, 1 NPC.
    quint8 spawnType = 0;
    quint32 race = 1;
    quint8 gender = 0;
    float size = 1.0f;
    float walkSpeed = 0.5f;
    float runSpeed = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Degrees.
    float heading = 0.0f;
    float headingDelta = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float velocityZ = 0.0f;
    short animation = 0;
    // Material and colour per equipment slot (7 is the primary hand).
    quint32 equipment[9] = {};
    quint32 equipmentColors[9] = {};
};

// A zone line: where the client lands when it crosses the region with this
// point's number.
struct TestZonePoint
{
    quint32 pointID = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float heading = 0.0f;
    quint16 zoneID = 0;
};

// An object lying on the ground, named after its model.
struct TestGroundObject
{
    quint32 objectID = 0;
    QString model;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float heading = 0.0f;
};

// Builds the application payloads (opcode and body) the servers send, byte by
// byte from the message layouts.
class TestMessageWriter
{
public:
    static constexpr int SPAWN_RECORD_SIZE = 385;
    static constexpr int POSITION_SIZE = 20;
    static constexpr int NEW_ZONE_SIZE = 708;
    static constexpr int CHARACTER_SLOTS = 10;

    static QByteArray empty(quint16 opcode);
    static QByteArray chatPrompt(const QString &text);
    // Refused logins carry result 0, account -1 and no key.
    static QByteArray loginAccepted(bool accepted, unsigned int account, const QString &key);
    static QByteArray serverList(const QVector<TestWorld> &worlds, const QString &host);
    static QByteArray playGameResponse(bool allowed, quint16 reason, unsigned int serverID);
    // At most ten characters; the rest do not fit the slots.
    static QByteArray characterList(const QVector<TestCharacter> &characters);
    static QByteArray zoneServerInfo(const QString &host, quint16 port);

    static QByteArray positionBlock(const TestSpawn &spawn);
    static QByteArray spawnRecord(const TestSpawn &spawn);
    static QByteArray zoneEntry(const TestSpawn &player);
    static QByteArray zoneSpawns(const QVector<TestSpawn> &spawns);
    static QByteArray newZone(const QString &characterName, const ZoneInfo &zone);
    static QByteArray clientUpdate(const TestSpawn &spawn);
    static QByteArray channelMessage(const QString &target, const QString &sender,
                                     unsigned int language, unsigned int channel,
                                     unsigned int skill, const QString &text);
    static QByteArray newSpawn(const TestSpawn &spawn);
    static QByteArray deleteSpawn(quint32 spawnID);
    static QByteArray damage(quint32 target, quint32 source, quint32 amount);
    static QByteArray death(quint32 dead, quint32 killer, quint32 damage);
    static QByteArray hpUpdate(quint32 spawnID, qint32 current, qint32 maximum);
    static QByteArray wearChange(quint32 spawnID, quint16 material, quint32 colour, quint8 slot);
    static QByteArray zonePoints(const QVector<TestZonePoint> &points);
    static QByteArray groundSpawn(const TestGroundObject &object);
    static QByteArray moveDoor(quint8 doorID, quint8 action);
    static QByteArray requestClientZoneChange(quint16 zoneID, float x, float y, float z,
                                              float heading);
    // The 88-byte body of a ZoneChange request, sent back with its status.
    static QByteArray zoneChangeReply(const QByteArray &request, qint32 status);
};

#endif
