#ifndef TARVANE_TOOLS_TESTSERVER_TESTOPCODE_H
#define TARVANE_TOOLS_TESTSERVER_TESTOPCODE_H

#include <QtGlobal>

// Wire opcodes of the messages the servers send or act on. Kept apart from
// the client's registry so that a wrong entry there shows up in the tests.
enum TestOpcode : quint16
{
    eOpChannelMessage = 0x1004,
    eOpChatMessage = 0x0016,
    eOpClientReady = 0x5E20,
    eOpClientUpdate = 0x14CB,
    eOpDamage = 0x5C78,
    eOpDeath = 0x6160,
    eOpDeleteSpawn = 0x55BC,
    eOpEnterWorld = 0x7CBA,
    eOpGroundSpawn = 0x0F47,
    eOpGuildsList = 0x6957,
    eOpHPUpdate = 0x3BCF,
    eOpLogin = 0x0002,
    eOpLoginAccepted = 0x0017,
    eOpLogout = 0x61FF,
    eOpLogoutReply = 0x3CDC,
    eOpMoveDoor = 0x700D,
    eOpNewSpawn = 0x1860,
    eOpNewZone = 0x0920,
    eOpPlayGameRequest = 0x000D,
    eOpPlayGameResponse = 0x0021,
    eOpReqClientSpawn = 0x0322,
    eOpReqNewZone = 0x7AC5,
    eOpRequestClientZoneChange = 0x7834,
    eOpSaveOnZoneReq = 0x1540,
    eOpSendCharInfo = 0x4513,
    eOpSendExpZonein = 0x0587,
    eOpSendLoginInfo = 0x4DD0,
    eOpSendZonepoints = 0x3EBA,
    eOpServerListRequest = 0x0004,
    eOpServerListResponse = 0x0018,
    eOpSessionReady = 0x0001,
    eOpWearChange = 0x7441,
    eOpZoneChange = 0x5DD8,
    eOpZoneEntry = 0x7213,
    eOpZoneServerInfo = 0x61B6,
    eOpZoneSpawns = 0x2E78,
    eOpZoneUnavail = 0x407C
};

#endif
