#include "tools/testserver/ZoneServer.h"

#include "tools/testserver/TestBodyReader.h"
#include "tools/testserver/TestOpcode.h"
#include "tools/testserver/TestPeerSession.h"

#include <QtMath>

ZoneServer::ZoneServer(const TestServerConfig &config, QObject *parent)
    : TestServer(QStringLiteral("zone"), config, parent), m_npcTimer(this)
{
    const unsigned short zoneID =
        config.characters.isEmpty() ? 0 : config.characters.first().zoneID;
    if (!m_zone.findByID(zoneID))
        m_zone.findByIndex(0);
    for (int i = 0; i < config.npcCount; ++i) {
        TestSpawn npc;
        npc.name = QStringLiteral("Test_npc%1").arg(i, 2, 10, QLatin1Char('0'));
        npc.spawnID = FIRST_NPC_SPAWN_ID + static_cast<quint32>(i);
        npc.spawnType = 1;
        npc.race = 1 + static_cast<quint32>(i % 3);
        npc.gender = static_cast<quint8>(i % 2);
        placeNpc(npc, i);
        m_npcs.append(npc);
    }
    connect(&m_npcTimer, &QTimer::timeout, this, &ZoneServer::stepNpcs);
    setNpcStepInterval(config.npcStepInterval);
}

void ZoneServer::setNpcStepInterval(int milliseconds)
{
    if (milliseconds <= 0) {
        m_npcTimer.stop();
        return;
    }
    m_npcTimer.start(milliseconds);
}

void ZoneServer::placeNpc(TestSpawn &npc, int index) const
{
    const float spacing = 360.0f / static_cast<float>(qMax(1, config().npcCount));
    const float degrees =
        static_cast<float>(m_step) * NPC_STEP_DEGREES + spacing * static_cast<float>(index);
    const float angle = qDegreesToRadians(degrees);
    npc.x = m_zone.safePosition.x + NPC_CIRCLE_RADIUS * qCos(angle);
    npc.y = m_zone.safePosition.y + NPC_CIRCLE_RADIUS * qSin(angle);
    npc.z = m_zone.safePosition.z;
    // Walking along the circle: the heading follows the tangent.
    npc.heading = degrees + 90.0f;
    npc.headingDelta = 0.0f;
    const float speed = npc.walkSpeed;
    npc.velocityX = -speed * qSin(angle);
    npc.velocityY = speed * qCos(angle);
    npc.velocityZ = 0.0f;
    npc.animation = m_step > 0 ? 1 : 0;
}

void ZoneServer::stepNpcs()
{
    ++m_step;
    for (int i = 0; i < m_npcs.size(); ++i)
        placeNpc(m_npcs[i], i);
    for (auto it = m_players.begin(); it != m_players.end(); ++it) {
        if (!it->spawnsSent)
            continue;
        for (const TestSpawn &npc : qAsConst(m_npcs))
            sendPayload(*it.key(), TestMessageWriter::clientUpdate(npc));
    }
}

void ZoneServer::handleMessage(TestPeerSession &session, quint16 opcode, const QByteArray &body)
{
    const auto player = m_players.find(&session);
    switch (opcode) {
    case eOpZoneEntry:
        handleZoneEntry(session, body);
        break;
    case eOpReqNewZone:
        if (player == m_players.end())
            break;
        sendPayload(session, TestMessageWriter::newZone(player->spawn.name, player->zone));
        break;
    case eOpReqClientSpawn:
        if (player == m_players.end())
            break;
        sendPayload(session, TestMessageWriter::zoneSpawns(m_npcs));
        sendPayload(session, TestMessageWriter::empty(eOpSendExpZonein));
        player->spawnsSent = true;
        break;
    case eOpSendExpZonein:
        if (player != m_players.end())
            sendPayload(session, TestMessageWriter::empty(eOpSendExpZonein));
        break;
    case eOpClientReady:
        if (player != m_players.end())
            log(QStringLiteral("%1 '%2' is in the zone")
                    .arg(peerName(session), player->spawn.name));
        break;
    case eOpClientUpdate:
        handleClientUpdate(session, body);
        break;
    case eOpChannelMessage:
        handleChannelMessage(session, body);
        break;
    case eOpLogout:
        sendPayload(session, TestMessageWriter::empty(eOpLogoutReply));
        session.disconnectWhenAcknowledged();
        break;
    default:
        break;
    }
}

void ZoneServer::handleZoneEntry(TestPeerSession &session, const QByteArray &body)
{
    TestBodyReader reader(body);
    reader.u32();
    const QString name = QString::fromLatin1(reader.text(64));
    if (!reader.ok()) {
        log(QStringLiteral("%1 unreadable ZoneEntry").arg(peerName(session)));
        return;
    }
    for (const TestCharacter &character : config().characters) {
        if (character.name != name)
            continue;
        Player player;
        if (!player.zone.findByID(character.zoneID))
            player.zone = m_zone;
        player.spawn.name = name;
        player.spawn.spawnID = m_nextPlayerSpawnID++;
        player.spawn.race = character.race;
        player.spawn.gender = character.gender;
        player.spawn.x = player.zone.safePosition.x;
        player.spawn.y = player.zone.safePosition.y;
        player.spawn.z = player.zone.safePosition.z;
        log(QStringLiteral("%1 '%2' enters zone %3 as spawn %4")
                .arg(peerName(session), name)
                .arg(player.zone.zoneID)
                .arg(player.spawn.spawnID));
        sendPayload(session, TestMessageWriter::zoneEntry(player.spawn));
        m_players.insert(&session, player);
        return;
    }
    log(QStringLiteral("%1 ZoneEntry for unknown character '%2'").arg(peerName(session), name));
}

void ZoneServer::handleClientUpdate(TestPeerSession &session, const QByteArray &body)
{
    const auto player = m_players.find(&session);
    TestBodyReader reader(body);
    const quint16 spawnID = reader.u16();
    reader.seek(4);
    const float x = reader.f32();
    reader.seek(24);
    const float y = reader.f32();
    const float z = reader.f32();
    if (!reader.ok() || player == m_players.end() || spawnID != player->spawn.spawnID)
        return;
    player->spawn.x = x;
    player->spawn.y = y;
    player->spawn.z = z;
    log(QStringLiteral("%1 spawn %2 at %3 %4 %5")
            .arg(peerName(session))
            .arg(spawnID)
            .arg(static_cast<double>(x))
            .arg(static_cast<double>(y))
            .arg(static_cast<double>(z)));
}

void ZoneServer::handleChannelMessage(TestPeerSession &session, const QByteArray &body)
{
    TestBodyReader reader(body);
    const QString target = QString::fromLatin1(reader.text(64));
    const QString sender = QString::fromLatin1(reader.text(64));
    const quint32 language = reader.u32();
    const quint32 channel = reader.u32();
    reader.seek(144);
    const quint32 skill = reader.u32();
    const QString text = QString::fromLatin1(reader.text());
    if (!reader.ok()) {
        log(QStringLiteral("%1 unreadable ChannelMessage").arg(peerName(session)));
        return;
    }
    log(QStringLiteral("%1 chat from '%2' on channel %3: %4")
            .arg(peerName(session), sender)
            .arg(channel)
            .arg(text));
    const QByteArray echo =
        TestMessageWriter::channelMessage(target, sender, language, channel, skill, text);
    bool senderInZone = false;
    for (auto it = m_players.begin(); it != m_players.end(); ++it) {
        senderInZone = senderInZone || it.key() == &session;
        sendPayload(*it.key(), echo);
    }
    if (!senderInZone)
        sendPayload(session, echo);
}

void ZoneServer::sessionClosed(TestPeerSession &session)
{
    m_players.remove(&session);
}
