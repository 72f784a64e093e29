/*
 * Plays a client against an in-process zone server and checks what comes back on entry, NPC
 * movement and fights, chat, zone changes, logout, timeouts and session limits. Replies are taken
 * by opcode from the TestClient's queue, and a wait discards whatever was delivered before its
 * match, so a chain of waits also checks the order of the messages. The tests push the server on
 * by hand with stepNpcs, stepFight and tick, and move the fixture's time forward first where a
 * timeout or a resend matters. Tests of the demo world use a derived fixture that starts the
 * servers with it switched on.
 */
#include "MessageHelpers.h"
#include "ServerFixture.h"

#include "tools/testserver/TestPeerSession.h"
#include "tools/testserver/TestSessionCodec.h"

#include "tools/demo-world/DemoWorld.h"

#include "core/message/ChannelMessageMessage.h"
#include "core/message/ClientUpdateMessage.h"
#include "core/message/DamageMessage.h"
#include "core/message/DeathMessage.h"
#include "core/message/DeleteSpawnMessage.h"
#include "core/message/GroundSpawnMessage.h"
#include "core/message/HPUpdateMessage.h"
#include "core/message/MoveDoorMessage.h"
#include "core/message/NewSpawnMessage.h"
#include "core/message/NewZoneMessage.h"
#include "core/message/RequestClientZoneChangeMessage.h"
#include "core/message/SendZonepointsMessage.h"
#include "core/message/WearChangeMessage.h"
#include "core/message/ZoneChangeMessage.h"
#include "core/message/ZoneEntryMessage.h"
#include "core/message/ZoneSpawnsMessage.h"

#include <cmath>

namespace {

// Position blocks carry eighths of a unit.
constexpr float POSITION_STEP = 0.125f;

// The valley's ground spans this far from its centre on both axes.
constexpr float VALLEY_HALF_SIZE = 384.0f;

// Looks through the delivered payloads without taking any off the queue, unlike waitForPayload.
// That makes it fit for checking that something did not arrive, or for asking about several
// opcodes in turn.
bool hasPayload(TestClient &client, quint16 opcode)
{
    for (const QByteArray &payload : client.payloads()) {
        // The opcode is in the first two bytes, low byte first: 0x34 0x12 reads as 0x1234. The
        // casts matter where char is signed, since a byte of 0x80 or more would otherwise extend
        // its sign into the high bits. Shorter payloads are skipped, as they hold no opcode.
        if (payload.size() >= 2 &&
            (static_cast<quint8>(payload[0]) | static_cast<quint8>(payload[1]) << 8) == opcode)
            return true;
    }
    return false;
}

float headingDifference(float a, float b)
{
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

// Adds the complete entry dialogue to the server fixture, so that a test can begin with a player
// already in the zone.
class ZoneServerTest : public ServerFixture
{
protected:
    // ZoneEntry up to the second SendExpZonein; the player's spawn.
    SpawnInfo enterZone(TestClient &client, const QString &name)
    {
        // The checks here are EXPECT and not ASSERT because the function returns a value, and a
        // fatal assertion can only return from a void function. A failed step is reported, but the
        // dialogue and the calling test go on.
        EXPECT_TRUE(client.connect());
        ZoneEntryMessage entry;
        entry.name = name;
        client.sendMessage(entry);
        const std::unique_ptr<Message> spawned =
            client.waitForMessage(opcodeOf(MessageID::ZoneEntry));
        EXPECT_NE(as<ZoneEntryMessage>(spawned), nullptr);
        client.sendEmpty(opcodeOf(MessageID::ReqNewZone));
        // The message is a temporary that is destroyed once the check is done, so the cast pointer
        // is compared with null and not kept.
        EXPECT_NE(as<NewZoneMessage>(client.waitForMessage(opcodeOf(MessageID::NewZone))), nullptr);
        client.sendEmpty(opcodeOf(MessageID::ReqClientSpawn));
        EXPECT_NE(as<ZoneSpawnsMessage>(client.waitForMessage(opcodeOf(MessageID::ZoneSpawns))),
                  nullptr);
        EXPECT_NE(client.waitForMessage(opcodeOf(MessageID::SendExpZonein)), nullptr);
        client.sendEmpty(opcodeOf(MessageID::SendExpZonein));
        // The same opcode goes server to client, back, and to the client again. The wait above
        // took the first one off the queue, so this one can be met only by a second message.
        EXPECT_NE(client.waitForMessage(opcodeOf(MessageID::SendExpZonein)), nullptr);
        client.sendEmpty(opcodeOf(MessageID::ClientReady));
        // The player's hit points come last.
        EXPECT_NE(client.waitForMessage(opcodeOf(MessageID::HPUpdate)), nullptr);
        // Without a reply there is nothing to read the spawn from; the failure is already
        // recorded, and the caller gets a default record in place of a null dereference.
        return spawned ? as<ZoneEntryMessage>(spawned)->spawn : SpawnInfo();
    }
};

TEST_F(ZoneServerTest, SpawnsThePlayerAndDescribesTheZone)
{
    const TestCharacter &character = config().characters[1];
    TestClient client(zone->port());
    ASSERT_TRUE(client.connect());
    ZoneEntryMessage entry;
    entry.name = character.name;
    client.sendMessage(entry);

    const std::unique_ptr<Message> spawned = client.waitForMessage(opcodeOf(MessageID::ZoneEntry));
    // Points into the message that spawned owns, so the unique_ptr has to stay in a named variable
    // for as long as player is used. The same pairing of owner and typed pointer recurs throughout
    // these tests.
    const ZoneEntryMessage *player = as<ZoneEntryMessage>(spawned);
    ASSERT_NE(player, nullptr);
    ZoneInfo expected;
    ASSERT_TRUE(expected.findByID(character.zoneID));
    EXPECT_EQ(player->spawn.name, character.name);
    EXPECT_EQ(player->spawn.spawnID, ZoneServer::FIRST_PLAYER_SPAWN_ID);
    EXPECT_EQ(player->spawn.spawnType, 0u);
    EXPECT_EQ(player->spawn.race, character.race);
    EXPECT_EQ(player->spawn.gender, character.gender);
    // The server's position passes through a block that holds eighths of a unit, so it may differ
    // from the exact safe position by up to one step. The zone description further down is
    // compared as plain floats instead.
    EXPECT_NEAR(player->spawn.state.position.x, expected.safePosition.x, POSITION_STEP);
    EXPECT_NEAR(player->spawn.state.position.y, expected.safePosition.y, POSITION_STEP);
    EXPECT_NEAR(player->spawn.state.position.z, expected.safePosition.z, POSITION_STEP);

    client.sendEmpty(opcodeOf(MessageID::ReqNewZone));
    const std::unique_ptr<Message> described = client.waitForMessage(opcodeOf(MessageID::NewZone));
    const NewZoneMessage *newZone = as<NewZoneMessage>(described);
    ASSERT_NE(newZone, nullptr);
    EXPECT_EQ(newZone->name, character.name);
    EXPECT_EQ(newZone->zone.zoneID, expected.zoneID);
    EXPECT_EQ(newZone->zone.shortName, expected.shortName);
    EXPECT_EQ(newZone->zone.longName, expected.longName);
    EXPECT_EQ(newZone->zone.skyType, expected.skyType);
    EXPECT_FLOAT_EQ(newZone->zone.safePosition.x, expected.safePosition.x);
    EXPECT_FLOAT_EQ(newZone->zone.safePosition.y, expected.safePosition.y);
    EXPECT_FLOAT_EQ(newZone->zone.clipFar, expected.clipFar);
    EXPECT_FLOAT_EQ(newZone->zone.fogDensity, expected.fogDensity);
    // Half of one step of 1/255, about 0.002, is the most a colour channel can shift when it is
    // rounded to a byte.
    EXPECT_NEAR(newZone->zone.fogColor.x, expected.fogColor.x, 0.5f / 255.0f);

    client.sendEmpty(opcodeOf(MessageID::ReqClientSpawn));
    const std::unique_ptr<Message> listed = client.waitForMessage(opcodeOf(MessageID::ZoneSpawns));
    const ZoneSpawnsMessage *spawns = as<ZoneSpawnsMessage>(listed);
    ASSERT_NE(spawns, nullptr);
    // Has to be fatal, because the loop uses one index for both lists. Equal sizes also show that
    // the player's own spawn is not among those listed.
    ASSERT_EQ(spawns->spawns.size(), zone->npcs().size());
    for (int i = 0; i < spawns->spawns.size(); ++i) {
        SCOPED_TRACE(i);
        // NPCs carry type 1, where the player's own spawn above carried 0.
        EXPECT_EQ(spawns->spawns[i].spawnType, 1u);
        EXPECT_EQ(spawns->spawns[i].spawnID, zone->npcs()[i].spawnID);
        EXPECT_EQ(spawns->spawns[i].name, zone->npcs()[i].name);
        EXPECT_NEAR(spawns->spawns[i].state.position.x, zone->npcs()[i].x, POSITION_STEP);
    }
    EXPECT_NE(client.waitForMessage(opcodeOf(MessageID::SendExpZonein)), nullptr);
    client.sendEmpty(opcodeOf(MessageID::SendExpZonein));
    EXPECT_NE(client.waitForMessage(opcodeOf(MessageID::SendExpZonein)), nullptr);

    // In the zone, the player learns its own hit points: full, from its level.
    client.sendEmpty(opcodeOf(MessageID::ClientReady));
    const std::unique_ptr<Message> health = client.waitForMessage(opcodeOf(MessageID::HPUpdate));
    const HPUpdateMessage *hp = as<HPUpdateMessage>(health);
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->spawnID, ZoneServer::FIRST_PLAYER_SPAWN_ID);
    // The expected value is worked out from the server's constants and the character's level, so a
    // change of either constant does not break the test.
    const unsigned full = ZoneServer::PLAYER_BASE_HIT_POINTS +
                          ZoneServer::PLAYER_HIT_POINTS_PER_LEVEL * character.level;
    EXPECT_EQ(hp->currentHP, full);
    EXPECT_EQ(hp->maximumHP, full);
}

TEST_F(ZoneServerTest, RefusesAnUnknownCharacter)
{
    TestClient client(zone->port());
    ASSERT_TRUE(client.connect());
    ZoneEntryMessage entry;
    entry.name = "Nobody";
    client.sendMessage(entry);
    // Goes on with the dialogue after the refused name, to check that a session without a player
    // gets no zone description either.
    client.sendEmpty(opcodeOf(MessageID::ReqNewZone));
    client.pump();
    EXPECT_TRUE(client.payloads().isEmpty());
    // filter keeps the log lines that contain the text, so a size of one means that the refusal
    // was logged exactly once.
    EXPECT_EQ(logLines.filter(QStringLiteral("unknown character 'Nobody'")).size(), 1);
}

TEST_F(ZoneServerTest, MovesTheNpcsOneStepAtATime)
{
    TestClient player(zone->port());
    enterZone(player, config().characters[0].name);
    // Has a session but sends no ZoneEntry. The end of the test checks that NPC updates go to
    // players in the zone and not to every open session.
    TestClient outsider(zone->port());
    ASSERT_TRUE(outsider.connect());
    player.payloads().clear();

    for (int step = 1; step <= 2; ++step) {
        SCOPED_TRACE(step);
        // A copy by value: stepNpcs changes the server's list, and the old positions are needed to
        // measure how far each NPC walked.
        const QVector<TestSpawn> before = zone->npcs();
        zone->stepNpcs();
        // One update is expected for each NPC, in the order of npcs(). Since each wait takes one
        // message, a missing or swapped update shows up at the index where it happens.
        for (int i = 0; i < zone->npcs().size(); ++i) {
            SCOPED_TRACE(i);
            const std::unique_ptr<Message> message =
                player.waitForMessage(opcodeOf(MessageID::ClientUpdate));
            const ClientUpdateMessage *update = as<ClientUpdateMessage>(message);
            ASSERT_NE(update, nullptr);
            const TestSpawn &npc = zone->npcs()[i];
            EXPECT_EQ(update->spawnID, npc.spawnID);
            EXPECT_NEAR(update->state.position.x, npc.x, POSITION_STEP);
            EXPECT_NEAR(update->state.position.y, npc.y, POSITION_STEP);
            EXPECT_NEAR(update->state.position.z, npc.z, POSITION_STEP);
            // Allows for the rounding of the heading, a little under 0.18 degrees, measured round
            // the circle so that values on both sides of 0 still compare as close.
            EXPECT_LT(headingDifference(update->state.heading, npc.heading), 360.0f / 2048.0f);
            EXPECT_NEAR(update->state.velocity.x, npc.velocityX, 1.0f / 64.0f);
            EXPECT_NEAR(update->state.velocity.y, npc.velocityY, 1.0f / 64.0f);
            // The checks above would also pass for NPCs that stand still and repeat their
            // position. This one demands that each has moved by more than one unit on the ground
            // in the step.
            EXPECT_GT(std::hypot(npc.x - before[i].x, npc.y - before[i].y), 1.0f);
        }
    }
    outsider.pump();
    EXPECT_TRUE(outsider.payloads().isEmpty());
}

TEST_F(ZoneServerTest, EchoesChat)
{
    TestClient client(zone->port());
    enterZone(client, config().characters[0].name);
    // Target and language are left unset, and the echo is expected to bring them back empty and
    // zero while the fields set here return unchanged.
    ChannelMessageMessage chat;
    chat.sender = config().characters[0].name;
    chat.channel = 8;
    chat.skill = 100;
    chat.text = "hello there";
    client.sendMessage(chat);

    const std::unique_ptr<Message> message =
        client.waitForMessage(opcodeOf(MessageID::ChannelMessage));
    const ChannelMessageMessage *echo = as<ChannelMessageMessage>(message);
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->sender, chat.sender);
    EXPECT_EQ(echo->target, QString());
    EXPECT_EQ(echo->text, chat.text);
    EXPECT_EQ(echo->language, 0u);
    EXPECT_EQ(echo->channel, 8u);
    EXPECT_EQ(echo->skill, 100u);
}

TEST_F(ZoneServerTest, ClosesTheSessionAfterTheLogoutReplyIsAcknowledged)
{
    TestClient client(zone->port());
    enterZone(client, config().characters[0].name);
    // The client still receives the reply but no longer confirms it, which holds the server in the
    // state between sending the reply and closing the session.
    client.setAutoAck(false);
    client.sendEmpty(opcodeOf(MessageID::Logout));
    EXPECT_NE(client.waitForMessage(opcodeOf(MessageID::LogoutReply)), nullptr);
    client.pump();
    // The reply has arrived by now, yet the session must still be open, because closing waits for
    // the acknowledgement and not just for the sending.
    EXPECT_FALSE(client.disconnected());

    client.setAutoAck(true);
    // The client has already taken in the reply without confirming it. Moving the time on and
    // ticking lets the server send it again, and this time the client acknowledges it.
    time += 500;
    zone->tick();
    ASSERT_TRUE(client.pumpUntil([&client]() { return client.disconnected(); }));
    EXPECT_EQ(zone->sessionCount(), 0);
}

TEST_F(ZoneServerTest, DropsTheSessionOfAClientThatFellSilent)
{
    TestClient client(zone->port());
    enterZone(client, config().characters[0].name);
    // With acknowledgements off the client sends nothing of its own accord, so the server hears no
    // more from it even while data keeps arriving.
    client.setAutoAck(false);
    // One millisecond short of the limit the session must survive; the single millisecond added
    // below reaches the limit exactly and must end it.
    time += TestPeerSession::IDLE_TIMEOUT_MS - 1;
    // Makes the server send to the silent client. What the server sends must not count as a sign
    // of life, or the session would outlast the limit below.
    zone->stepNpcs();
    zone->tick();
    EXPECT_EQ(zone->sessionCount(), 1);

    time += 1;
    zone->tick();
    EXPECT_EQ(zone->sessionCount(), 0);
    EXPECT_EQ(logLines.filter(QStringLiteral("session timed out")).size(), 1);
    // Takes in what was sent before the session ended, so that after the clear anything in the
    // queue would have to come from the next NPC step.
    client.pump();
    client.payloads().clear();
    zone->stepNpcs();
    client.pump();
    EXPECT_TRUE(client.payloads().isEmpty());
}

// Runs the same helpers against the demo world. SetUp replaces the inherited one without calling
// it, so the servers are started with this configuration alone.
class DemoZoneServerTest : public ZoneServerTest
{
protected:
    void SetUp() override
    {
        TestServerConfig demo = TestServerConfig::defaults(1);
        demo.demoWorld = true;
        start(demo);
    }

    // Up to the spawn list, leaving what follows it for the test.
    void enterUpToSpawns(TestClient &client, const QString &name)
    {
        // A failed ASSERT leaves this helper but not the test that called it; the test carries on
        // and fails at its own next wait.
        ASSERT_TRUE(client.connect());
        ZoneEntryMessage entry;
        entry.name = name;
        client.sendMessage(entry);
        ASSERT_NE(client.waitForMessage(opcodeOf(MessageID::ZoneEntry)), nullptr);
        client.sendEmpty(opcodeOf(MessageID::ReqNewZone));
        ASSERT_NE(client.waitForMessage(opcodeOf(MessageID::NewZone)), nullptr);
        client.sendEmpty(opcodeOf(MessageID::ReqClientSpawn));
        ASSERT_NE(client.waitForMessage(opcodeOf(MessageID::ZoneSpawns)), nullptr);
    }
};

TEST_F(DemoZoneServerTest, TheValleyHasItsGateToTheCaveADoorAndAGroundObject)
{
    ASSERT_EQ(zone->zone().zoneID, DemoWorld::VALLEY_ZONE_ID);
    TestClient client(zone->port());
    // enterZone would not do here: its wait for SendExpZonein discards the zone points, the ground
    // object and the door message that this test wants to see.
    enterUpToSpawns(client, config().characters[0].name);

    // From here the waits follow the sending order: zone points, ground object, door, then
    // SendExpZonein. A message sent too early would be dropped by the wait before it, and its own
    // wait would then fail.
    const std::unique_ptr<Message> listed =
        client.waitForMessage(opcodeOf(MessageID::SendZonepoints));
    const SendZonepointsMessage *points = as<SendZonepointsMessage>(listed);
    ASSERT_NE(points, nullptr);
    // Fatal, since the next lines read element 0.
    ASSERT_EQ(points->points.size(), 1);
    EXPECT_EQ(points->points[0].pointID, DemoWorld::GATE_POINT);
    EXPECT_EQ(points->points[0].zoneID, DemoWorld::CAVE_ZONE_ID);

    const std::unique_ptr<Message> lying = client.waitForMessage(opcodeOf(MessageID::GroundSpawn));
    const GroundSpawnMessage *object = as<GroundSpawnMessage>(lying);
    ASSERT_NE(object, nullptr);
    const TestGroundObject expected = ZoneServer::groundObjectsOf(DemoWorld::VALLEY_ZONE_ID)[0];
    EXPECT_EQ(object->object.name, expected.model);
    EXPECT_FLOAT_EQ(object->object.position.x, expected.x);
    EXPECT_FLOAT_EQ(object->object.position.y, expected.y);
    EXPECT_LT(std::fabs(object->object.position.x), VALLEY_HALF_SIZE);
    EXPECT_LT(std::fabs(object->object.position.y), VALLEY_HALF_SIZE);

    const std::unique_ptr<Message> opened = client.waitForMessage(opcodeOf(MessageID::MoveDoor));
    const MoveDoorMessage *door = as<MoveDoorMessage>(opened);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->doorID, ZoneServer::GATE_DOOR_ID);
    EXPECT_NE(client.waitForMessage(opcodeOf(MessageID::SendExpZonein)), nullptr);
    // The distance from the centre is a stricter test than the one per axis used for the object. A
    // spot at 300, 300 lies inside the square but about 424 from the centre, and would fail.
    for (const TestSpawn &npc : zone->npcs()) {
        EXPECT_LT(std::hypot(npc.x, npc.y), VALLEY_HALF_SIZE);
    }
}

TEST_F(ZoneServerTest, ABareZoneHasNoZonePointsDoorOrObjects)
{
    TestClient client(zone->port());
    ASSERT_TRUE(client.connect());
    ZoneEntryMessage entry;
    entry.name = config().characters[0].name;
    client.sendMessage(entry);
    ASSERT_NE(client.waitForMessage(opcodeOf(MessageID::ZoneEntry)), nullptr);
    client.sendEmpty(opcodeOf(MessageID::ReqClientSpawn));
    const quint16 zonein = opcodeOf(MessageID::SendExpZonein);
    // In the demo world the optional messages come before SendExpZonein, so once that one is here
    // they would be in the queue too. The pump stops on it without removing anything, which leaves
    // the whole queue for the checks below.
    ASSERT_TRUE(client.pumpUntil([&client, zonein]() { return hasPayload(client, zonein); }));
    EXPECT_TRUE(hasPayload(client, opcodeOf(MessageID::ZoneSpawns)));
    EXPECT_FALSE(hasPayload(client, opcodeOf(MessageID::SendZonepoints)));
    EXPECT_FALSE(hasPayload(client, opcodeOf(MessageID::GroundSpawn)));
    EXPECT_FALSE(hasPayload(client, opcodeOf(MessageID::MoveDoor)));
}

TEST_F(DemoZoneServerTest, NpcsFightDieAndRiseAgain)
{
    // The remainders by three and the count of blows below hold only for exactly three NPCs.
    ASSERT_EQ(zone->npcs().size(), 3);
    TestClient client(zone->port());
    enterZone(client, config().characters[0].name);
    client.payloads().clear();
    const quint32 first = ZoneServer::FIRST_NPC_SPAWN_ID;

    // Each NPC strikes the next in turn; the second NPC takes the third blow
    // it receives, on the seventh step.
    const int blows = 3 * ZoneServer::NPC_HIT_POINTS / ZoneServer::NPC_HIT_DAMAGE - 2;
    // Blow 0 is NPC 0 on NPC 1, blow 1 is NPC 1 on NPC 2, blow 2 is NPC 2 on NPC 0, and so on
    // round. NPC 1 is therefore hit at blows 0, 3 and 6. With three hits to a kill the count is 9
    // - 2 = 7, when the other two have taken two hits each.
    for (int blow = 0; blow < blows; ++blow) {
        SCOPED_TRACE(blow);
        zone->stepFight();
        const std::unique_ptr<Message> struck = client.waitForMessage(opcodeOf(MessageID::Damage));
        const DamageMessage *damage = as<DamageMessage>(struck);
        ASSERT_NE(damage, nullptr);
        EXPECT_EQ(damage->sourceID, first + static_cast<quint32>(blow % 3));
        EXPECT_EQ(damage->targetID, first + static_cast<quint32>((blow + 1) % 3));
        EXPECT_EQ(damage->amount, static_cast<unsigned>(ZoneServer::NPC_HIT_DAMAGE));
        const std::unique_ptr<Message> health =
            client.waitForMessage(opcodeOf(MessageID::HPUpdate));
        const HPUpdateMessage *hp = as<HPUpdateMessage>(health);
        ASSERT_NE(hp, nullptr);
        EXPECT_EQ(hp->spawnID, damage->targetID);
        // The server's value is read after the step, so it already has this blow taken off. On the
        // last blow it is the value of the NPC that dies.
        EXPECT_EQ(hp->currentHP, static_cast<unsigned>(zone->npcHitPoints()[(blow + 1) % 3]));
        EXPECT_EQ(hp->maximumHP, static_cast<unsigned>(ZoneServer::NPC_HIT_POINTS));
    }
    // No further step is made: the death and the winner's weapon belong to the same step as the
    // last blow and follow its hit points.
    const std::unique_ptr<Message> died = client.waitForMessage(opcodeOf(MessageID::Death));
    const DeathMessage *death = as<DeathMessage>(died);
    ASSERT_NE(death, nullptr);
    EXPECT_EQ(death->spawnID, first + 1);
    EXPECT_EQ(death->killerID, first);
    EXPECT_EQ(death->damage, static_cast<unsigned>(ZoneServer::NPC_HIT_DAMAGE));
    const std::unique_ptr<Message> armed = client.waitForMessage(opcodeOf(MessageID::WearChange));
    const WearChangeMessage *wear = as<WearChangeMessage>(armed);
    ASSERT_NE(wear, nullptr);
    EXPECT_EQ(wear->spawnID, first);
    EXPECT_EQ(wear->slot, ZoneServer::PRIMARY_SLOT);
    EXPECT_EQ(wear->material, 1u);
    // corpse() is an index into npcs(), whereas the messages carry spawn IDs; index 1 corresponds
    // to first + 1.
    EXPECT_EQ(zone->corpse(), 1);

    // The corpse lies still while the others walk on.
    zone->stepNpcs();
    // Two NPCs are left alive, so two updates are taken. A third, for the corpse, would stay in
    // the queue and be found by the check after the pump.
    for (int i = 0; i < 2; ++i) {
        const std::unique_ptr<Message> moved =
            client.waitForMessage(opcodeOf(MessageID::ClientUpdate));
        const ClientUpdateMessage *update = as<ClientUpdateMessage>(moved);
        ASSERT_NE(update, nullptr);
        EXPECT_NE(update->spawnID, first + 1);
    }
    client.pump();
    EXPECT_FALSE(hasPayload(client, opcodeOf(MessageID::ClientUpdate)));

    // With a corpse lying, this step clears it away and brings the NPC back under the same ID. The
    // removal has to come before the new spawn, or the client would delete the one that has just
    // risen.
    zone->stepFight();
    const std::unique_ptr<Message> removed =
        client.waitForMessage(opcodeOf(MessageID::DeleteSpawn));
    ASSERT_NE(as<DeleteSpawnMessage>(removed), nullptr);
    EXPECT_EQ(as<DeleteSpawnMessage>(removed)->spawnID, first + 1);
    const std::unique_ptr<Message> risen = client.waitForMessage(opcodeOf(MessageID::NewSpawn));
    const NewSpawnMessage *spawn = as<NewSpawnMessage>(risen);
    ASSERT_NE(spawn, nullptr);
    // In the corpse's place.
    EXPECT_EQ(spawn->spawn.spawnID, first + 1);
    EXPECT_EQ(spawn->spawn.name, zone->npcs()[1].name);
    // -1 stands for no corpse, and the NPC starts again with full hit points.
    EXPECT_EQ(zone->corpse(), -1);
    EXPECT_EQ(zone->npcHitPoints()[1], ZoneServer::NPC_HIT_POINTS);

    // A newcomer sees the winner's weapon in its spawn record.
    TestClient late(zone->port());
    ASSERT_TRUE(late.connect());
    ZoneEntryMessage entry;
    // Another character than the one already in the zone through the first client.
    entry.name = config().characters[1].name;
    late.sendMessage(entry);
    ASSERT_NE(late.waitForMessage(opcodeOf(MessageID::ZoneEntry)), nullptr);
    late.sendEmpty(opcodeOf(MessageID::ReqClientSpawn));
    const std::unique_ptr<Message> listed = late.waitForMessage(opcodeOf(MessageID::ZoneSpawns));
    ASSERT_NE(as<ZoneSpawnsMessage>(listed), nullptr);
    // Entry 0 belongs to the winner, because the list follows the order of npcs(). The WearChange
    // went out before this client joined, so the record is its source for the weapon.
    EXPECT_EQ(as<ZoneSpawnsMessage>(listed)->spawns[0].equipment[ZoneServer::PRIMARY_SLOT], 1u);
}

TEST_F(ZoneServerTest, AnNpcNamedInChatAnswers)
{
    // One line names an NPC and one does not. The second shows that chat alone draws no answer.
    const struct
    {
        const char *text;
        bool answered;
    } cases[] = {{"hail, test_npc01", true}, {"hello there", false}};
    const QString name = config().characters[0].name;
    TestClient client(zone->port());
    enterZone(client, name);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        client.payloads().clear();
        ChannelMessageMessage chat;
        chat.sender = name;
        chat.channel = 8;
        chat.text = c.text;
        client.sendMessage(chat);
        // Echo and answer share an opcode, so the order tells them apart: the first message must
        // be the player's own line, and a second one, if any, is the NPC's.
        const std::unique_ptr<Message> echo =
            client.waitForMessage(opcodeOf(MessageID::ChannelMessage));
        ASSERT_NE(as<ChannelMessageMessage>(echo), nullptr);
        EXPECT_EQ(as<ChannelMessageMessage>(echo)->sender, name);
        // An expected answer may take up to 200 rounds. Where none is expected the wait has to run
        // to its end, so five rounds keep the test quick.
        const std::unique_ptr<Message> answer =
            client.waitForMessage(opcodeOf(MessageID::ChannelMessage), c.answered ? 200 : 5);
        const ChannelMessageMessage *reply = as<ChannelMessageMessage>(answer);
        // Checks both directions at once: an answer that is missing and one that should not have
        // come. In the silent case reply is null, and the loop moves on before it is read.
        ASSERT_EQ(reply != nullptr, c.answered);
        if (!reply)
            continue;
        EXPECT_EQ(reply->sender, zone->npcs()[1].name);
        EXPECT_EQ(reply->target, name);
        EXPECT_EQ(reply->channel, 8u);
        EXPECT_TRUE(reply->text.contains(name));
    }
}

TEST_F(DemoZoneServerTest, HandsThePlayerOverToTheCaveAndBack)
{
    const QString name = config().characters[0].name;
    TestClient valley(zone->port());
    enterZone(valley, name);

    // The refused zone comes first, so the second request also shows that a refusal leaves the
    // session able to change zones. A status of 1 grants the change and -1 refuses it.
    const struct
    {
        unsigned short zoneID;
        int status;
    } requests[] = {{65000, -1}, {DemoWorld::CAVE_ZONE_ID, 1}};
    for (const auto &request : requests) {
        SCOPED_TRACE(request.zoneID);
        ZoneChangeMessage change;
        change.name = name;
        change.zoneID = request.zoneID;
        // The three values differ from one another, so swapped axes would show on arrival. All are
        // whole eighths (12, -16 and 4 steps), so the position block can hold them exactly.
        change.x = 1.5f;
        change.y = -2.0f;
        change.z = 0.5f;
        valley.sendMessage(change);
        const std::unique_ptr<Message> answered =
            valley.waitForMessage(opcodeOf(MessageID::ZoneChange));
        const ZoneChangeMessage *reply = as<ZoneChangeMessage>(answered);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->zoneID, request.zoneID);
        EXPECT_EQ(reply->name, name);
        EXPECT_EQ(reply->status, request.status);
    }
    // After the granted change this request makes the server end the valley session, and the test
    // waits for that before it connects again.
    valley.sendEmpty(opcodeOf(MessageID::SaveOnZoneReq));
    ASSERT_TRUE(valley.pumpUntil([&valley]() { return valley.disconnected(); }));

    // A new session on the same port: one zone server serves both zones, and the character's name
    // in ZoneEntry decides where the player appears.
    TestClient cave(zone->port());
    ASSERT_TRUE(cave.connect());
    ZoneEntryMessage entry;
    entry.name = name;
    cave.sendMessage(entry);
    const std::unique_ptr<Message> spawned = cave.waitForMessage(opcodeOf(MessageID::ZoneEntry));
    ASSERT_NE(as<ZoneEntryMessage>(spawned), nullptr);
    // Refers into the message held by spawned, and shows that the player arrives at the
    // coordinates sent with the request.
    const SpawnState &arrival = as<ZoneEntryMessage>(spawned)->spawn.state;
    EXPECT_NEAR(arrival.position.x, 1.5f, POSITION_STEP);
    EXPECT_NEAR(arrival.position.y, -2.0f, POSITION_STEP);
    EXPECT_NEAR(arrival.position.z, 0.5f, POSITION_STEP);
    cave.sendEmpty(opcodeOf(MessageID::ReqNewZone));
    const std::unique_ptr<Message> described = cave.waitForMessage(opcodeOf(MessageID::NewZone));
    ASSERT_NE(as<NewZoneMessage>(described), nullptr);
    EXPECT_EQ(as<NewZoneMessage>(described)->zone.zoneID, DemoWorld::CAVE_ZONE_ID);
    cave.sendEmpty(opcodeOf(MessageID::ReqClientSpawn));
    const std::unique_ptr<Message> listed = cave.waitForMessage(opcodeOf(MessageID::ZoneSpawns));
    ASSERT_NE(as<ZoneSpawnsMessage>(listed), nullptr);
    // The NPCs live in the valley, so the cave's list arrives but is empty.
    EXPECT_TRUE(as<ZoneSpawnsMessage>(listed)->spawns.isEmpty());
    const std::unique_ptr<Message> points =
        cave.waitForMessage(opcodeOf(MessageID::SendZonepoints));
    ASSERT_NE(as<SendZonepointsMessage>(points), nullptr);
    ASSERT_EQ(as<SendZonepointsMessage>(points)->points.size(), 1);
    const ZonePoint &back = as<SendZonepointsMessage>(points)->points[0];
    EXPECT_EQ(back.pointID, DemoWorld::RETURN_POINT);
    EXPECT_EQ(back.zoneID, DemoWorld::VALLEY_ZONE_ID);
    EXPECT_FLOAT_EQ(back.x, zone->zone().safePosition.x);
    EXPECT_NE(cave.waitForMessage(opcodeOf(MessageID::SendExpZonein)), nullptr);

    // The valley's NPCs and their fights stay in the valley.
    cave.payloads().clear();
    zone->stepNpcs();
    zone->stepFight();
    cave.pump();
    EXPECT_TRUE(cave.payloads().isEmpty());

    // The character stays in the cave: the world lists it there, and the next
    // entry, without a grant, is at the cave's safe point.
    ZoneInfo caveZone;
    ASSERT_TRUE(caveZone.findByID(DemoWorld::CAVE_ZONE_ID));
    // Goes through all characters and not just the one that moved, so a change that hit the wrong
    // entry or every entry would be noticed.
    for (const TestCharacter &character : world->characters()) {
        SCOPED_TRACE(qPrintable(character.name));
        EXPECT_EQ(character.zoneID,
                  character.name == name ? DemoWorld::CAVE_ZONE_ID : DemoWorld::VALLEY_ZONE_ID);
    }
    cave.sendEmpty(opcodeOf(MessageID::Logout));
    TestClient again(zone->port());
    ASSERT_TRUE(again.connect());
    // The same message serves again, so the request carries the name and no position.
    again.sendMessage(entry);
    const std::unique_ptr<Message> respawned = again.waitForMessage(opcodeOf(MessageID::ZoneEntry));
    ASSERT_NE(as<ZoneEntryMessage>(respawned), nullptr);
    // The first entry used up the coordinates 1.5, -2 and 0.5; this one falls back to the safe
    // point of the zone the character now belongs to.
    EXPECT_NEAR(as<ZoneEntryMessage>(respawned)->spawn.state.position.x, caveZone.safePosition.x,
                POSITION_STEP);
    again.sendEmpty(opcodeOf(MessageID::ReqNewZone));
    const std::unique_ptr<Message> home = again.waitForMessage(opcodeOf(MessageID::NewZone));
    ASSERT_NE(as<NewZoneMessage>(home), nullptr);
    EXPECT_EQ(as<NewZoneMessage>(home)->zone.zoneID, DemoWorld::CAVE_ZONE_ID);
}

TEST_F(DemoZoneServerTest, ChatCommandsMoveThePlayer)
{
    ZoneInfo cave;
    ASSERT_TRUE(cave.findByID(DemoWorld::CAVE_ZONE_ID));
    // The #goto command takes y before x: "#goto 20 10 30" has to give x 10, y 20, z 30. The last
    // two cases name a zone that does not exist and a coordinate that is not a number, and must
    // draw no request.
    const struct
    {
        // A QString and not a character pointer, since one of the texts is put together at run
        // time from the cave's short name.
        QString text;
        bool moved;
        unsigned short zoneID;
        float x, y, z;
    } cases[] = {
        {"#goto 20 10 30", true, DemoWorld::VALLEY_ZONE_ID, 10.0f, 20.0f, 30.0f},
        {"#zone " + cave.shortName, true, DemoWorld::CAVE_ZONE_ID, cave.safePosition.x,
         cave.safePosition.y, cave.safePosition.z},
        {"#zone nowhere", false, 0, 0.0f, 0.0f, 0.0f},
        {"#goto 1 two 3", false, 0, 0.0f, 0.0f, 0.0f},
    };
    const QString name = config().characters[0].name;
    TestClient client(zone->port());
    enterZone(client, name);
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.text));
        client.payloads().clear();
        ChannelMessageMessage chat;
        chat.sender = name;
        chat.channel = 8;
        chat.text = c.text;
        client.sendMessage(chat);
        const std::unique_ptr<Message> answer =
            client.waitForMessage(opcodeOf(MessageID::RequestClientZoneChange), c.moved ? 200 : 5);
        const RequestClientZoneChangeMessage *request = as<RequestClientZoneChangeMessage>(answer);
        ASSERT_EQ(request != nullptr, c.moved);
        if (!request)
            continue;
        // Both commands are answered with the same kind of message; for #goto it names the zone
        // the player is already in.
        EXPECT_EQ(request->zoneID, c.zoneID);
        EXPECT_FLOAT_EQ(request->x, c.x);
        EXPECT_FLOAT_EQ(request->y, c.y);
        EXPECT_FLOAT_EQ(request->z, c.z);
    }
}

} // namespace

TEST_F(ZoneServerTest, ANewSessionFromTheSamePortEndsTheOldOneForTheZoneToo)
{
    TestClient client(zone->port());
    enterZone(client, config().characters[0].name);
    // The same socket, and so the same port, but another session ID, which makes this a new
    // session and not a repeat of the first request.
    client.requestSession(TestClient::SESSION_ID + 1);
    client.pump();
    EXPECT_EQ(logLines.filter(QStringLiteral("replaces session")).size(), 1);
    EXPECT_EQ(logLines.filter(QStringLiteral("session closed")).size(), 1);
    EXPECT_EQ(zone->sessionCount(), 1);
    // The zone server forgot the old session's player: walking the NPCs and resending touch
    // only what is still open (the sanitizer build checks that nothing freed is used).
    client.payloads().clear();
    zone->stepNpcs();
    // Time enough for the server to try resending, which would reach for the old session if it
    // were still listed anywhere.
    time += 1000;
    zone->tick();
    client.pump();
    // The new session has sent no ZoneEntry, so it has no player and must get no updates, even
    // though its port had one before.
    EXPECT_FALSE(hasPayload(client, opcodeOf(MessageID::ClientUpdate)));
}

TEST_F(ZoneServerTest, OpensAtMostSixtyFourSessions)
{
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < TestServer::MAX_SESSIONS; ++i) {
        // Each client has its own socket, so the sessions differ by port although all of them use
        // the same session ID.
        clients.push_back(std::make_unique<TestClient>(zone->port()));
        ASSERT_TRUE(clients.back()->connect());
        // A datagram under the session's key completes the handshake.
        clients.back()->sendEmpty(opcodeOf(MessageID::ReqNewZone));
        clients.back()->pump(1);
    }
    EXPECT_EQ(zone->establishedCount(), TestServer::MAX_SESSIONS);
    clients.push_back(std::make_unique<TestClient>(zone->port()));
    // connect() makes a single attempt by default, which is why one refusal is expected in the
    // log.
    EXPECT_FALSE(clients.back()->connect());
    EXPECT_EQ(zone->sessionCount(), TestServer::MAX_SESSIONS);
    EXPECT_EQ(logLines.filter(QStringLiteral("session request refused")).size(), 1);
    // A session that ends makes room for the next one.
    QByteArray disconnect;
    TestSessionCodec::appendBE32(disconnect, TestClient::SESSION_ID);
    TestSessionCodec::appendBE16(disconnect, 6);
    // Built by hand, because TestClient has no call for leaving. It is encoded with this client's
    // own key and compression setting, as the server gave them for the session.
    clients.front()->sendRaw(TestSessionCodec::encode(TestSessionCodec::eSessionDisconnect, false,
                                                      0, disconnect, clients.front()->key(),
                                                      clients.front()->compression()));
    clients.front()->pump();
    EXPECT_EQ(zone->sessionCount(), TestServer::MAX_SESSIONS - 1);
    // The client that was refused before tries again and gets the place that has just come free.
    ASSERT_TRUE(clients.back()->connect());
    clients.back()->sendEmpty(opcodeOf(MessageID::ReqNewZone));
    clients.back()->pump();
    EXPECT_EQ(zone->establishedCount(), TestServer::MAX_SESSIONS);
}

TEST_F(ZoneServerTest, RequestsThatAreNotFollowedUpGiveWayAndExpire)
{
    TestClient user(zone->port());
    // This session completes its handshake before the flood, so it does not count as pending and
    // must outlast everything below.
    ASSERT_TRUE(user.connect());
    user.sendEmpty(opcodeOf(MessageID::ReqNewZone));
    user.pump(1);
    // From one address, more requests than it may hold, none of them followed up.
    std::vector<std::unique_ptr<TestClient>> flood;
    // Ten requests over the limit: each of these pushes out one that is still pending, which gives
    // the ten log lines and leaves the count at the limit plus the one established session.
    for (int i = 0; i < TestServer::MAX_PENDING_PER_ADDRESS + 10; ++i) {
        flood.push_back(std::make_unique<TestClient>(zone->port()));
        flood.back()->requestSession();
        // Runs the event loop at 0, 50, 100 and so on, so that the server reads the requests
        // before too many pile up on its UDP socket, where surplus datagrams would be lost.
        if (i % 50 == 0)
            flood.back()->pump(1);
    }
    for (auto &client : flood)
        client->pump(1);
    EXPECT_EQ(zone->sessionCount(), 1 + TestServer::MAX_PENDING_PER_ADDRESS);
    EXPECT_EQ(logLines.filter(QStringLiteral("gives way")).size(), 10);
    // A new request still gets in, in the place of the oldest one.
    TestClient late(zone->port());
    EXPECT_TRUE(late.connect());
    EXPECT_EQ(zone->sessionCount(), 1 + TestServer::MAX_PENDING_PER_ADDRESS);

    // Makes all pending requests run out in one tick. The late client is among them, since it got
    // its response but sent nothing after it; having replaced another, it leaves the number of log
    // lines equal to the limit.
    time += TestPeerSession::HANDSHAKE_TIMEOUT_MS;
    zone->tick();
    EXPECT_EQ(zone->sessionCount(), 1);
    EXPECT_EQ(zone->establishedCount(), 1);
    EXPECT_EQ(logLines.filter(QStringLiteral("handshake not completed")).size(),
              TestServer::MAX_PENDING_PER_ADDRESS);
}

TEST_F(ZoneServerTest, ARestartForgetsEverySessionWithoutAWord)
{
    TestClient client(zone->port());
    enterZone(client, config().characters[0].name);
    // Drops the sessions without sending a disconnect, so the client goes on believing that it is
    // connected.
    zone->restart();
    EXPECT_EQ(zone->sessionCount(), 0);
    client.pump();
    EXPECT_FALSE(client.disconnected());
    client.sendEmpty(opcodeOf(MessageID::ReqNewZone));
    client.pump();
    // enterZone already took the earlier zone description off the queue, so one found here could
    // only answer the request sent after the restart.
    EXPECT_FALSE(hasPayload(client, opcodeOf(MessageID::NewZone)));
    EXPECT_EQ(logLines.filter(QStringLiteral("outside any session")).size(), 1);
}
