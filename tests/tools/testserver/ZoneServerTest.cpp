#include "MessageHelpers.h"
#include "ServerFixture.h"

#include "tools/testserver/TestPeerSession.h"
#include "tools/testserver/TestSessionCodec.h"

#include "core/message/ChannelMessageMessage.h"
#include "core/message/ClientUpdateMessage.h"
#include "core/message/NewZoneMessage.h"
#include "core/message/ZoneEntryMessage.h"
#include "core/message/ZoneSpawnsMessage.h"

#include <cmath>

namespace {

// Position blocks carry eighths of a unit.
constexpr float POSITION_STEP = 0.125f;

float headingDifference(float a, float b)
{
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

class ZoneServerTest : public ServerFixture
{
protected:
    // ZoneEntry up to the second SendExpZonein; the player's spawn.
    SpawnInfo enterZone(TestClient &client, const QString &name)
    {
        EXPECT_TRUE(client.connect());
        ZoneEntryMessage entry;
        entry.name = name;
        client.sendMessage(entry);
        const std::unique_ptr<Message> spawned =
            client.waitForMessage(opcodeOf(MessageID::ZoneEntry));
        EXPECT_NE(as<ZoneEntryMessage>(spawned), nullptr);
        client.sendEmpty(opcodeOf(MessageID::ReqNewZone));
        EXPECT_NE(as<NewZoneMessage>(client.waitForMessage(opcodeOf(MessageID::NewZone))), nullptr);
        client.sendEmpty(opcodeOf(MessageID::ReqClientSpawn));
        EXPECT_NE(as<ZoneSpawnsMessage>(client.waitForMessage(opcodeOf(MessageID::ZoneSpawns))),
                  nullptr);
        EXPECT_NE(client.waitForMessage(opcodeOf(MessageID::SendExpZonein)), nullptr);
        client.sendEmpty(opcodeOf(MessageID::SendExpZonein));
        EXPECT_NE(client.waitForMessage(opcodeOf(MessageID::SendExpZonein)), nullptr);
        client.sendEmpty(opcodeOf(MessageID::ClientReady));
        client.pump();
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
    const ZoneEntryMessage *player = as<ZoneEntryMessage>(spawned);
    ASSERT_NE(player, nullptr);
    ZoneInfo expected;
    ASSERT_TRUE(expected.findByID(character.zoneID));
    EXPECT_EQ(player->spawn.name, character.name);
    EXPECT_EQ(player->spawn.spawnID, ZoneServer::FIRST_PLAYER_SPAWN_ID);
    EXPECT_EQ(player->spawn.spawnType, 0u);
    EXPECT_EQ(player->spawn.race, character.race);
    EXPECT_EQ(player->spawn.gender, character.gender);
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
    EXPECT_NEAR(newZone->zone.fogColor.x, expected.fogColor.x, 0.5f / 255.0f);

    client.sendEmpty(opcodeOf(MessageID::ReqClientSpawn));
    const std::unique_ptr<Message> listed = client.waitForMessage(opcodeOf(MessageID::ZoneSpawns));
    const ZoneSpawnsMessage *spawns = as<ZoneSpawnsMessage>(listed);
    ASSERT_NE(spawns, nullptr);
    ASSERT_EQ(spawns->spawns.size(), zone->npcs().size());
    for (int i = 0; i < spawns->spawns.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(spawns->spawns[i].spawnType, 1u);
        EXPECT_EQ(spawns->spawns[i].spawnID, zone->npcs()[i].spawnID);
        EXPECT_EQ(spawns->spawns[i].name, zone->npcs()[i].name);
        EXPECT_NEAR(spawns->spawns[i].state.position.x, zone->npcs()[i].x, POSITION_STEP);
    }
    EXPECT_NE(client.waitForMessage(opcodeOf(MessageID::SendExpZonein)), nullptr);
    client.sendEmpty(opcodeOf(MessageID::SendExpZonein));
    EXPECT_NE(client.waitForMessage(opcodeOf(MessageID::SendExpZonein)), nullptr);
}

TEST_F(ZoneServerTest, RefusesAnUnknownCharacter)
{
    TestClient client(zone->port());
    ASSERT_TRUE(client.connect());
    ZoneEntryMessage entry;
    entry.name = "Nobody";
    client.sendMessage(entry);
    client.sendEmpty(opcodeOf(MessageID::ReqNewZone));
    client.pump();
    EXPECT_TRUE(client.payloads().isEmpty());
    EXPECT_EQ(logLines.filter(QStringLiteral("unknown character 'Nobody'")).size(), 1);
}

TEST_F(ZoneServerTest, MovesTheNpcsOneStepAtATime)
{
    TestClient player(zone->port());
    enterZone(player, config().characters[0].name);
    TestClient outsider(zone->port());
    ASSERT_TRUE(outsider.connect());
    player.payloads().clear();

    for (int step = 1; step <= 2; ++step) {
        SCOPED_TRACE(step);
        const QVector<TestSpawn> before = zone->npcs();
        zone->stepNpcs();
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
            EXPECT_LT(headingDifference(update->state.heading, npc.heading), 360.0f / 2048.0f);
            EXPECT_NEAR(update->state.velocity.x, npc.velocityX, 1.0f / 64.0f);
            EXPECT_NEAR(update->state.velocity.y, npc.velocityY, 1.0f / 64.0f);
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
    client.setAutoAck(false);
    client.sendEmpty(opcodeOf(MessageID::Logout));
    EXPECT_NE(client.waitForMessage(opcodeOf(MessageID::LogoutReply)), nullptr);
    client.pump();
    EXPECT_FALSE(client.disconnected());

    client.setAutoAck(true);
    time += 500;
    zone->tick();
    ASSERT_TRUE(client.pumpUntil([&client]() { return client.disconnected(); }));
    EXPECT_EQ(zone->sessionCount(), 0);
}

TEST_F(ZoneServerTest, DropsTheSessionOfAClientThatFellSilent)
{
    TestClient client(zone->port());
    enterZone(client, config().characters[0].name);
    client.setAutoAck(false);
    time += TestPeerSession::IDLE_TIMEOUT_MS - 1;
    zone->stepNpcs();
    zone->tick();
    EXPECT_EQ(zone->sessionCount(), 1);

    time += 1;
    zone->tick();
    EXPECT_EQ(zone->sessionCount(), 0);
    EXPECT_EQ(logLines.filter(QStringLiteral("session timed out")).size(), 1);
    client.pump();
    client.payloads().clear();
    zone->stepNpcs();
    client.pump();
    EXPECT_TRUE(client.payloads().isEmpty());
}

} // namespace
