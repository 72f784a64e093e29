/*
 * Plays the zone side of a session: it admits a known character, hands it the zone's contents and
 * runs a ring of NPCs that walk and fight on two timers. handleMessage() dispatches packets by
 * opcode, and m_players tells which sessions have entered. NPC news goes through sendToNpcZone(),
 * which reaches a session only after handleReqClientSpawn() has sent it the spawns. A zone change
 * spans two sessions: it is granted into m_zoneChanges, confirmed by the save request that ends
 * the first session, and used up by the ZoneEntry of the next.
 */
#include "tools/testserver/ZoneServer.h"

#include "tools/testserver/TestBodyReader.h"
#include "tools/testserver/TestOpcode.h"
#include "tools/testserver/TestPeerSession.h"

#include "tools/demo-world/DemoWorld.h"

#include <QStringList>
#include <QtMath>

#include <algorithm>
#include <iterator>

ZoneServer::ZoneServer(const TestServerConfig &config, QObject *parent)
    : TestServer(QStringLiteral("zone"), config, parent), m_npcTimer(this), m_fightTimer(this)
{
    // The first configured character decides the one zone the NPCs live in. If the catalogue does
    // not know its ID, entry 0 is taken instead, because placeNpc() needs a safe position to build
    // the circle around.
    const unsigned short zoneID =
        config.characters.isEmpty() ? 0 : config.characters.first().zoneID;
    if (!m_zone.findByID(zoneID))
        m_zone.findByIndex(0);
    for (int i = 0; i < config.npcCount; ++i) {
        TestSpawn npc;
        npc.name = QStringLiteral("Test_npc%1").arg(i, 2, 10, QLatin1Char('0'));
        // Spawn IDs follow the index, so with a base of 2000 the third NPC is spawn 2002. Players
        // count up from 1000 in a range of their own.
        npc.spawnID = FIRST_NPC_SPAWN_ID + static_cast<quint32>(i);
        npc.spawnType = 1;
        // Men of race 1 and women of race 4 in turn: the demo world has models for both.
        npc.race = i % 2 == 0 ? 1 : 4;
        npc.gender = static_cast<quint8>(i % 2);
        placeNpc(npc, i);
        m_npcs.append(npc);
        // m_npcHitPoints runs parallel to m_npcs: the same index means the same NPC in both, and
        // m_corpse is an index into them too. Adding or removing an NPC has to change both lists
        // together.
        m_npcHitPoints.append(NPC_HIT_POINTS);
    }
    // The timers are started last, when the NPC lists are complete. An interval of 0 leaves a
    // timer stopped, and the step can then be driven by calling the slot directly.
    connect(&m_npcTimer, &QTimer::timeout, this, &ZoneServer::stepNpcs);
    connect(&m_fightTimer, &QTimer::timeout, this, &ZoneServer::stepFight);
    setNpcStepInterval(config.npcStepInterval);
    setFightInterval(config.fightInterval);
}

void ZoneServer::setFightInterval(int milliseconds)
{
    // Zero and negative values both stop the timer. QTimer itself would take 0 to mean firing on
    // every pass of the event loop.
    if (milliseconds <= 0) {
        m_fightTimer.stop();
        return;
    }
    m_fightTimer.start(milliseconds);
}

QVector<TestZonePoint> ZoneServer::zonePointsOf(unsigned short zoneID)
{
    if (zoneID == DemoWorld::VALLEY_ZONE_ID) {
        // The cave's safe point lies at its origin.
        TestZonePoint gate;
        gate.pointID = DemoWorld::GATE_POINT;
        gate.zoneID = DemoWorld::CAVE_ZONE_ID;
        return {gate};
    }
    ZoneInfo valley;
    // The way back needs the valley's safe position from the catalogue. If the valley is not found
    // there, the cave gets an empty list, as does a zone that is neither of the two.
    if (zoneID == DemoWorld::CAVE_ZONE_ID && valley.findByID(DemoWorld::VALLEY_ZONE_ID)) {
        // Back at the valley's safe point rather than at the gate, whose
        // zone line would send the player straight back.
        TestZonePoint way;
        way.pointID = DemoWorld::RETURN_POINT;
        way.x = valley.safePosition.x;
        way.y = valley.safePosition.y;
        way.z = valley.safePosition.z;
        way.zoneID = DemoWorld::VALLEY_ZONE_ID;
        return {way};
    }
    return {};
}

QVector<TestGroundObject> ZoneServer::groundObjectsOf(unsigned short zoneID)
{
    if (zoneID != DemoWorld::VALLEY_ZONE_ID)
        return {};
    // A sword in the grass by the village well.
    TestGroundObject sword;
    sword.objectID = 1;
    sword.model = QStringLiteral("IT2");
    sword.x = -16.0f;
    sword.y = -20.0f;
    sword.z = 1.0f;
    sword.heading = 45.0f;
    return {sword};
}

void ZoneServer::setNpcStepInterval(int milliseconds)
{
    if (milliseconds <= 0) {
        m_npcTimer.stop();
        return;
    }
    m_npcTimer.start(milliseconds);
}

// Works out the position from the step number and the index rather than from the last position, so
// rounding errors do not add up and an NPC that missed steps as a corpse falls back into its own
// slot of the ring.
void ZoneServer::placeNpc(TestSpawn &npc, int index) const
{
    // The NPCs share the circle evenly; qMax guards the division when none are configured. With
    // three NPCs the spacing is 120 degrees, so after two steps of 10 degrees NPC 1 stands at 20 +
    // 120 = 140 degrees and gets heading 230.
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
    // The velocity is the derivative of the circle position, (-sin, cos) times the walking speed,
    // so it agrees with the heading: at 0 degrees the NPC moves along positive y with heading 90.
    npc.velocityX = -speed * qSin(angle);
    npc.velocityY = speed * qCos(angle);
    npc.velocityZ = 0.0f;
    // Before the first step the NPCs are placed but have not walked yet, so they get animation 0.
    npc.animation = m_step > 0 ? 1 : 0;
}

void ZoneServer::stepNpcs()
{
    // The step counter advances before placement and is shared by all NPCs, which keeps their
    // spacing constant.
    ++m_step;
    for (int i = 0; i < m_npcs.size(); ++i) {
        // A corpse stays where it fell. Its index is still used up, so the others keep their
        // places in the ring.
        if (i == m_corpse)
            continue;
        placeNpc(m_npcs[i], i);
        sendToNpcZone(TestMessageWriter::clientUpdate(m_npcs[i]));
    }
}

void ZoneServer::sendToNpcZone(const QByteArray &payload)
{
    for (auto it = m_players.begin(); it != m_players.end(); ++it) {
        // Both conditions matter: a client without the spawn list has no NPC to apply an update
        // to, and a client in another zone was sent an empty list.
        if (it->spawnsSent && it->zone.zoneID == m_zone.zoneID)
            sendPayload(*it.key(), payload);
    }
}

void ZoneServer::stepFight()
{
    // A call that finds a corpse only raises it and strikes no blow. There is thus at most one
    // corpse at a time, and neither attacker nor target can be dead further down.
    if (m_corpse >= 0) {
        respawnCorpse();
        return;
    }
    // With a single NPC the target computed below would be the attacker itself.
    if (m_npcs.size() < 2)
        return;
    // The turn goes round the ring. With three NPCs the blows fall 0 on 1, 1 on 2, 2 on 0 and so
    // on, so NPC 1 is struck on turns 0, 3 and 6 and its 30 hit points are gone with the seventh
    // blow. After it rises, turn 7 has it strike NPC 2 for the third time.
    const int attacker = m_fightTurn % m_npcs.size();
    const int target = (attacker + 1) % m_npcs.size();
    ++m_fightTurn;
    // These references stay valid through the function because nothing here resizes m_npcs.
    TestSpawn &killer = m_npcs[attacker];
    const TestSpawn &victim = m_npcs[target];
    m_npcHitPoints[target] -= NPC_HIT_DAMAGE;
    sendToNpcZone(TestMessageWriter::damage(victim.spawnID, killer.spawnID, NPC_HIT_DAMAGE));
    sendToNpcZone(TestMessageWriter::hpUpdate(victim.spawnID, qMax(0, m_npcHitPoints[target]),
                                              NPC_HIT_POINTS));
    log(QStringLiteral("'%1' hits '%2' for %3, %4 hp left")
            .arg(killer.name, victim.name)
            .arg(NPC_HIT_DAMAGE)
            .arg(qMax(0, m_npcHitPoints[target])));
    if (m_npcHitPoints[target] > 0)
        return;
    m_corpse = target;
    sendToNpcZone(TestMessageWriter::death(victim.spawnID, killer.spawnID, NPC_HIT_DAMAGE));
    // Steps through the materials in a cycle: with WEAPON_MATERIALS at 2, an empty hand (0) gives
    // 1, 1 gives 2 and 2 gives 1 again. The result is stored in the NPC as well as sent, so
    // clients that ask for the spawns later see the same weapon.
    const quint16 weapon =
        static_cast<quint16>(killer.equipment[PRIMARY_SLOT] % WEAPON_MATERIALS + 1);
    killer.equipment[PRIMARY_SLOT] = weapon;
    sendToNpcZone(TestMessageWriter::wearChange(killer.spawnID, weapon, 0, PRIMARY_SLOT));
    log(QStringLiteral("'%1' dies; '%2' takes up weapon %3")
            .arg(victim.name, killer.name)
            .arg(weapon));
}

void ZoneServer::respawnCorpse()
{
    // The NPC rises under its corpse's spawn ID, so that a client that keeps corpses through
    // DeleteSpawn sees the new spawn take the corpse's place.
    TestSpawn &npc = m_npcs[m_corpse];
    sendToNpcZone(TestMessageWriter::deleteSpawn(npc.spawnID));
    // The weapons won in earlier fights are lost with death. This and the new placement must come
    // before newSpawn() below, which describes the NPC from this record.
    std::fill(std::begin(npc.equipment), std::end(npc.equipment), 0u);
    placeNpc(npc, m_corpse);
    m_npcHitPoints[m_corpse] = NPC_HIT_POINTS;
    // Cleared only after the last use of m_corpse as an index. From here on stepNpcs() moves the
    // NPC again and stepFight() goes back to striking blows.
    m_corpse = -1;
    sendToNpcZone(TestMessageWriter::newSpawn(npc));
    log(QStringLiteral("'%1' rises again as spawn %2").arg(npc.name).arg(npc.spawnID));
}

void ZoneServer::handleMessage(TestPeerSession &session, quint16 opcode, const QByteArray &body)
{
    // This is end() for a session that has not got through ZoneEntry, so each case that needs a
    // player tests it first. The handlers that take only the session and body look the player up
    // themselves.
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
        if (player != m_players.end())
            handleReqClientSpawn(session, *player);
        break;
    case eOpSendExpZonein:
        if (player != m_players.end())
            sendPayload(session, TestMessageWriter::empty(eOpSendExpZonein));
        break;
    case eOpClientReady:
        if (player != m_players.end()) {
            log(QStringLiteral("%1 '%2' is in the zone")
                    .arg(peerName(session), player->spawn.name));
            // The same value is sent as current and maximum hit points, since nothing here wounds
            // a player.
            sendPayload(session, TestMessageWriter::hpUpdate(player->spawn.spawnID,
                                                             player->hitPoints, player->hitPoints));
        }
        break;
    case eOpClientUpdate:
        handleClientUpdate(session, body);
        break;
    case eOpChannelMessage:
        handleChannelMessage(session, body);
        break;
    case eOpZoneChange:
        handleZoneChange(session, body);
        break;
    case eOpSaveOnZoneReq:
        // The player is handed over to the next zone: the client comes back
        // through the world server.
        if (player != m_players.end() && m_zoneChanges.contains(player->spawn.name)) {
            // Copied out of the player's entry, which sessionClosed() removes. The granted change
            // itself stays in m_zoneChanges, because the ZoneEntry of the next session still needs
            // its landing position.
            const QString name = player->spawn.name;
            const unsigned short zoneID = m_zoneChanges.value(name).zone.zoneID;
            log(QStringLiteral("%1 '%2' saved for the zone change").arg(peerName(session), name));
            m_characterZones.insert(name, zoneID);
            emit characterZoneChanged(name, zoneID);
            session.disconnect();
        }
        break;
    case eOpLogout:
        sendPayload(session, TestMessageWriter::empty(eOpLogoutReply));
        // Ending the session at once lets the reply and the disconnect arrive together; the other
        // branch waits until the client has acknowledged what was sent.
        if (config().logoutAtOnce)
            session.disconnect();
        else
            session.disconnectWhenAcknowledged();
        break;
    default:
        break;
    }
}

void ZoneServer::handleZoneEntry(TestPeerSession &session, const QByteArray &body)
{
    TestBodyReader reader(body);
    // The first four bytes are skipped; the character name follows in a field of 64 bytes.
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
        // Without a pending change the character enters at the safe point of the zone it last
        // moved to, or of its configured zone if it has not moved. An ID missing from the
        // catalogue puts it in the NPCs' zone.
        if (!player.zone.findByID(m_characterZones.value(name, character.zoneID)))
            player.zone = m_zone;
        player.spawn.x = player.zone.safePosition.x;
        player.spawn.y = player.zone.safePosition.y;
        player.spawn.z = player.zone.safePosition.z;
        const auto change = m_zoneChanges.find(name);
        // A granted change overrides zone and position and is erased on use, so a later login
        // starts at the safe point again. The zone is recorded here too, for a client that comes
        // back without having sent SaveOnZoneReq.
        if (change != m_zoneChanges.end()) {
            player.zone = change->zone;
            player.spawn.x = change->x;
            player.spawn.y = change->y;
            player.spawn.z = change->z;
            m_characterZones.insert(name, change->zone.zoneID);
            m_zoneChanges.erase(change);
        }
        player.spawn.name = name;
        player.spawn.spawnID = m_nextPlayerSpawnID++;
        player.spawn.race = character.race;
        player.spawn.gender = character.gender;
        // A level 5 character, for example, has 20 + 10 * 5 = 70 hit points.
        player.hitPoints = PLAYER_BASE_HIT_POINTS + PLAYER_HIT_POINTS_PER_LEVEL * character.level;
        log(QStringLiteral("%1 '%2' enters zone %3 as spawn %4")
                .arg(peerName(session), name)
                .arg(player.zone.zoneID)
                .arg(player.spawn.spawnID));
        sendPayload(session, TestMessageWriter::zoneEntry(player.spawn));
        // The session counts as being in the zone from here on. Its spawnsSent is still false, so
        // NPC updates hold off until it asks for the spawns; a second ZoneEntry on the same
        // session replaces the entry.
        m_players.insert(&session, player);
        return;
    }
    log(QStringLiteral("%1 ZoneEntry for unknown character '%2'").arg(peerName(session), name));
}

void ZoneServer::handleReqClientSpawn(TestPeerSession &session, Player &player)
{
    const unsigned short zoneID = player.zone.zoneID;
    // A zone without NPCs still gets the message, with an empty list.
    sendPayload(session, TestMessageWriter::zoneSpawns(
                             zoneID == m_zone.zoneID ? m_npcs : QVector<TestSpawn>()));
    if (config().demoWorld) {
        sendPayload(session, TestMessageWriter::zonePoints(zonePointsOf(zoneID)));
        for (const TestGroundObject &object : groundObjectsOf(zoneID))
            sendPayload(session, TestMessageWriter::groundSpawn(object));
        if (zoneID == DemoWorld::VALLEY_ZONE_ID)
            sendPayload(session, TestMessageWriter::moveDoor(GATE_DOOR_ID, DOOR_OPEN));
    }
    sendPayload(session, TestMessageWriter::empty(eOpSendExpZonein));
    // Opens the flow of NPC updates to this session, now that it has been sent the spawns they
    // refer to.
    player.spawnsSent = true;
}

void ZoneServer::handleZoneChange(TestPeerSession &session, const QByteArray &body)
{
    const auto player = m_players.find(&session);
    TestBodyReader reader(body);
    // The body is read at fixed offsets: the zone ID at 64, then x, y and z from 68.
    reader.seek(64);
    const quint16 zoneID = reader.u16();
    reader.seek(68);
    ZoneChange change;
    change.x = reader.f32();
    change.y = reader.f32();
    change.z = reader.f32();
    reader.seek(84);
    // The value is dropped; reading it makes a body that ends before byte 88 count as unreadable.
    reader.u32();
    if (!reader.ok() || player == m_players.end()) {
        log(QStringLiteral("%1 ZoneChange refused: %2")
                .arg(peerName(session),
                     reader.ok() ? QStringLiteral("not in a zone") : QStringLiteral("unreadable")));
        return;
    }
    const bool known = change.zone.findByID(zoneID);
    log(QStringLiteral("%1 '%2' asks to change to zone %3: %4")
            .arg(peerName(session), player->spawn.name)
            .arg(zoneID)
            .arg(known ? QStringLiteral("granted") : QStringLiteral("refused, unknown zone")));
    // Kept under the character's name rather than the session, because the session ends before the
    // change is used. A second request before then replaces the first.
    if (known)
        m_zoneChanges.insert(player->spawn.name, change);
    // The client gets its own request back with 1 for granted or -1 for refused, so a refusal for
    // an unknown zone is answered too.
    sendPayload(session, TestMessageWriter::zoneChangeReply(body, known ? 1 : -1));
}

void ZoneServer::handleClientUpdate(TestPeerSession &session, const QByteArray &body)
{
    const auto player = m_players.find(&session);
    TestBodyReader reader(body);
    // The coordinates are not adjacent in the body: x is at offset 4, while y and z are at 24 and
    // 28.
    const quint16 spawnID = reader.u16();
    reader.seek(4);
    const float x = reader.f32();
    reader.seek(24);
    const float y = reader.f32();
    const float z = reader.f32();
    // An update for a spawn other than the session's own is dropped without a log line.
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
    // The four fields before this end at byte 136; the skill is at 144 and the text takes the rest
    // of the body.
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
    // The echo goes to players in every zone. A sender that has not entered one is not in
    // m_players, so this flag makes sure it gets its echo exactly once.
    bool senderInZone = false;
    for (auto it = m_players.begin(); it != m_players.end(); ++it) {
        senderInZone = senderInZone || it.key() == &session;
        sendPayload(*it.key(), echo);
    }
    if (!senderInZone)
        sendPayload(session, echo);
    const auto player = m_players.find(&session);
    if (player == m_players.end())
        return;
    // A text that is not a command, or a #goto with bad numbers, falls through to the NPCs.
    if (!config().demoWorld || !answerCommand(session, *player, text))
        answerChat(session, *player, channel, text);
}

// Only sends the client a request to move and leaves the player's record alone. True means the
// text was used up as a command, even if nothing was sent.
bool ZoneServer::answerCommand(TestPeerSession &session, const Player &player, const QString &text)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() == 4 && words[0] == QLatin1String("#goto")) {
        bool ok[3] = {false, false, false};
        // The first number is y: "#goto 10 20 3" asks for x 20, y 10, z 3.
        const float y = words[1].toFloat(&ok[0]);
        const float x = words[2].toFloat(&ok[1]);
        const float z = words[3].toFloat(&ok[2]);
        if (!ok[0] || !ok[1] || !ok[2])
            return false;
        log(QStringLiteral("%1 '%2' goes to %3 %4 %5")
                .arg(peerName(session), player.spawn.name)
                .arg(static_cast<double>(x))
                .arg(static_cast<double>(y))
                .arg(static_cast<double>(z)));
        sendPayload(session, TestMessageWriter::requestClientZoneChange(player.zone.zoneID, x, y, z,
                                                                        player.spawn.heading));
        return true;
    }
    if (words.size() == 2 && words[0] == QLatin1String("#zone")) {
        ZoneInfo target;
        if (!target.findByName(words[1])) {
            log(QStringLiteral("%1 '%2' asks for unknown zone '%3'")
                    .arg(peerName(session), player.spawn.name, words[1]));
            return true;
        }
        log(QStringLiteral("%1 '%2' is sent to zone %3")
                .arg(peerName(session), player.spawn.name)
                .arg(target.zoneID));
        sendPayload(session, TestMessageWriter::requestClientZoneChange(
                                 target.zoneID, target.safePosition.x, target.safePosition.y,
                                 target.safePosition.z, 0.0f));
        return true;
    }
    return false;
}

void ZoneServer::answerChat(TestPeerSession &session, const Player &player, unsigned int channel,
                            const QString &text)
{
    // The NPCs hear only players in their own zone, although the echo went further.
    if (player.zone.zoneID != m_zone.zoneID)
        return;
    for (int i = 0; i < m_npcs.size(); ++i) {
        const TestSpawn &npc = m_npcs[i];
        // The name may stand anywhere in the text and in any case. The first living NPC that
        // matches answers, to the speaker alone, and the search ends there.
        if (i == m_corpse || !text.contains(npc.name, Qt::CaseInsensitive))
            continue;
        const QString answer = QStringLiteral("Well met, %1. I have %2 hit points left.")
                                   .arg(player.spawn.name)
                                   .arg(m_npcHitPoints[i]);
        sendPayload(session, TestMessageWriter::channelMessage(player.spawn.name, npc.name, 0,
                                                               channel, 100, answer));
        return;
    }
}

void ZoneServer::sessionClosed(TestPeerSession &session)
{
    m_players.remove(&session);
}
