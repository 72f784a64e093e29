/*
 * Tests the client's side of a session against login, world and zone servers that run in the test:
 * remembering the login, entering a zone, handling its messages, camping and changing zones. The
 * rig drives both ends on one simulated clock, so timeouts are reached by advancing it and not by
 * waiting. Messages handed straight to the client take effect at once and are checked without a
 * step, while anything the client sends needs steps before the server has it. The launcher's stage
 * is the shared state most tests watch, since it decides which messages and timers count.
 */
#include "ClientRig.h"
#include "DebugCapture.h"

#include "core/catalogue/ZoneInfo.h"
#include "core/message/ChannelMessageMessage.h"
#include "core/message/ClientUpdateMessage.h"
#include "core/message/DamageMessage.h"
#include "core/message/DeathMessage.h"
#include "core/message/DeleteSpawnMessage.h"
#include "core/message/FormattedMessageMessage.h"
#include "core/message/GroundSpawnMessage.h"
#include "core/message/HPUpdateMessage.h"
#include "core/message/MessageInfo.h"
#include "core/message/MoveDoorMessage.h"
#include "core/message/NewSpawnMessage.h"
#include "core/message/RequestClientZoneChangeMessage.h"
#include "core/message/SendZonepointsMessage.h"
#include "core/message/SpawnAppearanceMessage.h"
#include "core/message/SpecialMesgMessage.h"
#include "core/message/WearChangeMessage.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/client/GameClient.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/zone/Zone.h"
#include "network/connections/Connection.h"
#include "network/time/Timer.h"
#include "tools/testserver/TestOpcode.h"

#include <QSettings>

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Looks the opcode up in the message catalogue, so tests can count what the server received
// without writing the number down. The identifier must be one the catalogue knows.
quint16 opcodeOf(MessageID id)
{
    MessageInfo info;
    info.findByID(id);
    return info.code;
}

// Builds the expected log line from the same catalogue the opcodes come from, with the name and
// the code in hexadecimal.
QString unhandledLine(MessageID id)
{
    MessageInfo info;
    info.findByID(id);
    return QString::asprintf("Unhandled message: %s (0x%x)", info.name, unsigned(info.code));
}

// Compares exactly, without a tolerance: these coordinates are handed over and stored, not
// calculated with, so a difference means that something moved the character. On failure the actual
// place is printed.
testing::AssertionResult samePlace(const vec3 &actual, const vec3 &expected)
{
    if (actual.x == expected.x && actual.y == expected.y && actual.z == expected.z)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// The name and the position are relied on by tests below: the log lines name "Visitor", and the
// spawn test expects to find it at (5, 6, 7).
SpawnInfo npcSpawn(unsigned spawnID, unsigned spawnType = 1)
{
    SpawnInfo spawn;
    spawn.name = QStringLiteral("Visitor");
    spawn.spawnID = spawnID;
    spawn.spawnType = spawnType;
    spawn.race = 1;
    spawn.state.position = vec3(5.0f, 6.0f, 7.0f);
    return spawn;
}

// A test character in the rig's zone, after the whole entry handshake.
class InZoneTest : public testing::Test
{
protected:
    // A fatal failure here keeps the test's body from running, so the tests can take a loaded zone
    // and a player for granted.
    void SetUp() override { ASSERT_TRUE(rig.walkIntoZone()); }

    ZoneActors *actors() const { return rig.game->zone()->actors(); }
    CharacterActor *player() const { return rig.game->zone()->player(); }
    // Creates the character the way the server would, by a message, and looks it up afterwards.
    // The result is null when the client made none, so callers check it before use.
    CharacterActor *addSpawn(unsigned spawnID, unsigned spawnType = 1)
    {
        NewSpawnMessage message;
        message.spawn = npcSpawn(spawnID, spawnType);
        rig.deliver(message);
        return actors()->findActor(spawnID);
    }
    // Steps until the zone server has logged a line with the text, or gives up.
    bool serverSees(const QString &part)
    {
        return rig.runUntil([&] { return rig.serverLogged(part) > 0; }, 200);
    }

    // A new rig for each test, with its own servers, settings and zone.
    ClientRig rig;
};

} // namespace

TEST(GameClientLoginTest, RestoresTheRememberedLoginIntoTheLauncher)
{
    // What is stored before the game exists, and what the launcher should hold once it does.
    struct Case
    {
        const char *name;
        std::function<void(QSettings &, CredentialStore *)> prepare;
        QString user;
        QString password;
        QString host;
        int port;
    };
    const Case cases[] = {
        {"nothing stored", [](QSettings &, CredentialStore *) {}, QString(), QString(), "127.0.0.1",
         5998},
        {"stored login",
         [](QSettings &s, CredentialStore *store) {
             s.setValue("user", "alice");
             s.setValue("loginHost", "10.1.2.3");
             s.setValue("loginPort", 6000);
             store->writePassword("10.1.2.3", "alice", "hidden");
         },
         "alice", "hidden", "10.1.2.3", 6000},
        {"password of another host is not used",
         [](QSettings &s, CredentialStore *store) {
             s.setValue("user", "alice");
             s.setValue("loginHost", "10.1.2.3");
             store->writePassword("10.9.9.9", "alice", "hidden");
         },
         "alice", QString(), "10.1.2.3", 5998},
        {"unreadable host and port",
         [](QSettings &s, CredentialStore *) {
             // The login host is an address and the port a number; text that is neither falls back
             // to the defaults, just as if nothing had been stored.
             s.setValue("loginHost", "login.example");
             s.setValue("loginPort", "many");
         },
         QString(), QString(), "127.0.0.1", 5998},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The game is held back because it reads the stored login while it is being created;
        // values written afterwards would come too late.
        ClientRig rig(TestServerConfig::defaults(1), false);
        {
            // The block ends the life of this settings object before the game opens its own, and
            // its destructor writes out what is pending.
            QSettings stored(QSettings::IniFormat, QSettings::UserScope, "Tarvane", QString());
            c.prepare(stored, rig.credentials);
        }
        rig.createGame();
        ASSERT_NE(rig.client(), nullptr);
        EXPECT_EQ(rig.launcher.userName(), c.user);
        EXPECT_EQ(rig.launcher.password(), c.password);
        EXPECT_EQ(rig.launcher.loginHost().toString(), c.host);
        EXPECT_EQ(rig.launcher.loginPort(), c.port);
    }
}

TEST(GameClientLoginTest, RemembersTheLoginOnceTheServerListArrives)
{
    ClientRig rig;
    // Reaching the server selection means that the login was accepted and the list has arrived,
    // which is the moment of saving.
    ASSERT_TRUE(rig.walkToServerSelection());
    QSettings *settings = rig.game->settings();
    EXPECT_EQ(settings->value("user").toString(), rig.config.user);
    EXPECT_EQ(settings->value("loginHost").toString(), "127.0.0.1");
    EXPECT_EQ(settings->value("loginPort").toInt(), int(rig.login.port()));
    // The password is looked up in the credential store by host and user, the same pair that the
    // restoring test writes.
    EXPECT_EQ(rig.credentials->readPassword("127.0.0.1", rig.config.user), ClientRig::password());
}

TEST(GameClientLoginTest, AStoreThatCannotRememberIsReportedOnceOutsideTheLog)
{
    ClientRig rig;
    const QString reason = "Password not remembered: no keychain service is running, and the "
                           "password is not stored anywhere else.";
    // From here on the store turns down writes and gives this text as the reason.
    rig.credentials->refuseWrites(reason);
    QStringList said;
    QObject::connect(rig.client(), &GameClient::loginNotRemembered,
                     [&said](const QString &text) { said.append(text); });
    // Both visits log in and try to save again, so a notice without a memory of the first would
    // appear twice.
    for (int visit = 0; visit < 2; visit++) {
        SCOPED_TRACE(visit);
        ASSERT_TRUE(rig.walkToServerSelection());
        rig.launcher.toLoginEntry();
        ASSERT_EQ(rig.launcher.stage(), eLaunchEnterLogin);
    }
    // Exactly one entry: the signal was sent, carried the store's reason unchanged, and was not
    // repeated on the second visit.
    EXPECT_EQ(said, QStringList{reason});
    // The zone shows the game's log: the launcher's page says it instead.
    EXPECT_EQ(rig.log.lines().count(reason), 0);
}

TEST(GameClientLoginTest, WrongPasswordIsNotRemembered)
{
    ClientRig rig;
    rig.launcher.setPassword("wrong");
    rig.launcher.connectToLoginServer();
    ASSERT_TRUE(rig.runUntil([&] { return rig.logged("Failed to log in."); }));
    EXPECT_EQ(rig.launcher.stage(), eLaunchEnterLogin);
    // Saving waits for the server list, which a refused login never gets to, so both the settings
    // and the store stay empty.
    EXPECT_FALSE(rig.game->settings()->contains("user"));
    EXPECT_TRUE(rig.credentials->readPassword("127.0.0.1", rig.config.user).isEmpty());
}

TEST(GameClientEntryTest, HandshakeEntersTheZone)
{
    ClientRig rig;
    ASSERT_TRUE(rig.walkIntoZone());
    // The client counts itself as in the zone before its last message has arrived, so the rig
    // steps on until the server has it.
    ASSERT_TRUE(rig.runUntil([&] { return rig.zone.count(eOpClientReady) == 1; }, 200));
    // The list serves as both filter and expectation: other messages are left out, while a wrong
    // order or a repeated step of the handshake still fails.
    const QVector<quint16> handshake = {eOpZoneEntry, eOpReqNewZone, eOpReqClientSpawn,
                                        eOpSendExpZonein, eOpClientReady};
    EXPECT_EQ(rig.zone.receivedOf(handshake), handshake);

    Zone *zone = rig.game->zone();
    EXPECT_TRUE(zone->isLoaded());
    EXPECT_EQ(zone->info().shortName, rig.zoneName());
    ASSERT_NE(zone->player(), nullptr);
    EXPECT_EQ(zone->player()->spawnID(), ZoneServer::FIRST_PLAYER_SPAWN_ID);
    EXPECT_TRUE(zone->player()->isInZone());
    EXPECT_TRUE(rig.client()->isConnected());
    // The player and the zone's NPCs.
    EXPECT_EQ(zone->actors()->actors().size(), 1 + rig.config.npcCount);
    for (const TestSpawn &npc : rig.zone.npcs())
        EXPECT_NE(zone->actors()->findActor(npc.spawnID), nullptr);
    EXPECT_EQ(rig.serverLogged("is in the zone"), 1);
}

TEST(GameClientEntryTest, ZoneThatFailsToLoadReturnsToCharacterSelection)
{
    // No zone archive at all: the load fails, is retried after NewZone and then abandoned.
    ClientRig rig;
    ASSERT_TRUE(rig.walkToCharacterSelection());
    rig.launcher.characters()->setCurrentIndex(0);
    rig.launcher.enterWorld();
    // The stage is back where the walk started, so the recorded stages below are needed to show
    // that loading was tried at all.
    ASSERT_TRUE(rig.runToStage(eLaunchSelectCharacter));
    EXPECT_TRUE(rig.stages.contains(eLaunchLoadingZone));
    const QString failed = QString("Failed to load zone '%1'").arg(rig.zoneName());
    // One line for the first attempt and one for the retry. The request for the zone's description
    // went out once, so the retry does not ask again, and the server is never told that the client
    // is ready.
    EXPECT_EQ(rig.log.lines().count(failed), 2);
    EXPECT_EQ(rig.zone.count(eOpReqNewZone), 1);
    EXPECT_EQ(rig.zone.count(eOpClientReady), 0);
    EXPECT_FALSE(rig.stages.contains(eLaunchEnteredZone));
    // The character page says why.
    const QString archive = QDir(rig.assets.path()).absoluteFilePath(rig.zoneName() + ".s3d");
    EXPECT_EQ(
        rig.launcher.notice(),
        QString("Zone '%1' could not be loaded: %2 is missing.").arg(rig.zoneName(), archive));
}

TEST(GameClientEntryTest, NoNewZoneWithinTheTimeoutReturnsToCharacterSelection)
{
    ClientRig rig;
    // The server drops this request unanswered, so the client is left waiting with its timer
    // running. The archive is written as usual, which leaves the missing answer as the one reason
    // to go back.
    rig.zone.ignored.insert(eOpReqNewZone);
    ASSERT_TRUE(rig.writeZone());
    ASSERT_TRUE(rig.walkToCharacterSelection());
    rig.launcher.characters()->setCurrentIndex(0);
    rig.launcher.enterWorld();
    ASSERT_TRUE(rig.runUntil([&] { return rig.zone.count(eOpReqNewZone) == 1; }));
    ASSERT_TRUE(rig.client()->newZoneTimer()->active());
    // Stops 200 ms short of the timeout to show that the client does not give up early; the 300 ms
    // below then carry it past the limit.
    rig.advance(GameClient::NEW_ZONE_TIMEOUT - 200);
    EXPECT_EQ(rig.launcher.stage(), eLaunchLoadingZone);
    // Started just before the timeout, to catch the line the timer writes when it elapses.
    DebugCapture capture;
    rig.advance(300);
    EXPECT_TRUE(DebugCapture::messages().contains("Timer 'New zone timeout' elapsed."));
    EXPECT_TRUE(rig.runToStage(eLaunchSelectCharacter));
    EXPECT_FALSE(rig.game->zone()->isLoaded());
    EXPECT_EQ(rig.launcher.notice(),
              "The zone server did not send the zone's description (NewZone).");
}

TEST(GameClientEntryTest, NoSendExpZoneinWithinTheTimeoutReturnsToCharacterSelection)
{
    TestServerConfig config = TestServerConfig::defaults(1);
    // The server takes the request but holds back this one answer, so the handshake gets one stage
    // further than in the test before.
    config.withheld.append("SendExpZonein");
    ClientRig rig(config);
    ASSERT_TRUE(rig.writeZone());
    ASSERT_TRUE(rig.walkToCharacterSelection());
    rig.launcher.characters()->setCurrentIndex(0);
    rig.launcher.enterWorld();
    ASSERT_TRUE(rig.runUntil([&] { return rig.zone.count(eOpReqClientSpawn) == 1; }));
    ASSERT_TRUE(rig.client()->zoneEntryTimer()->active());
    // The zone itself is loaded already, so what the client still waits for is the message and not
    // the archive.
    EXPECT_TRUE(rig.game->zone()->isLoaded());
    rig.advance(GameClient::ZONE_ENTRY_TIMEOUT - 200);
    EXPECT_EQ(rig.launcher.stage(), eLaunchLoadingZone);
    DebugCapture capture;
    rig.advance(300);
    EXPECT_TRUE(DebugCapture::messages().contains("Timer 'Zone entry timeout' elapsed."));
    EXPECT_TRUE(rig.runToStage(eLaunchSelectCharacter));
    EXPECT_EQ(rig.launcher.notice(), "The zone server did not send SendExpZonein.");
    EXPECT_EQ(rig.zone.count(eOpClientReady), 0);
    // Going back must also stop the timer, or it could elapse again during a later entry.
    EXPECT_FALSE(rig.client()->zoneEntryTimer()->active());
}

TEST(GameClientEntryTest, SecondExpZoneinWithoutLoadedZoneReturnsToCharacterSelection)
{
    // No zone archive, and no NewZone to give up on it.
    ClientRig rig;
    rig.zone.ignored.insert(eOpReqNewZone);
    ASSERT_TRUE(rig.walkToCharacterSelection());
    rig.launcher.characters()->setCurrentIndex(0);
    rig.launcher.enterWorld();
    ASSERT_TRUE(rig.runToStage(eLaunchLoadingZone));
    // A bare message with just its identifier is enough here, and the same object can be delivered
    // twice.
    Message expZonein(MessageID::SendExpZonein);
    rig.deliver(expZonein);
    // The first one is tolerated while the zone is not loaded and leaves the stage as it is; the
    // second one sends the user back.
    EXPECT_EQ(rig.launcher.stage(), eLaunchLoadingZone);
    rig.deliver(expZonein);
    EXPECT_TRUE(rig.runToStage(eLaunchSelectCharacter));
    EXPECT_EQ(rig.zone.count(eOpClientReady), 0);
}

TEST_F(InZoneTest, SpawnMessagesChangeTheZoneCharacters)
{
    // The pointer is kept through the test: the messages up to the deletion change this same
    // character and do not replace it.
    CharacterActor *npc = addSpawn(77);
    ASSERT_NE(npc, nullptr);
    EXPECT_TRUE(samePlace(npc->info().state.position, vec3(5.0f, 6.0f, 7.0f)));

    ClientUpdateMessage update;
    update.spawnID = 77;
    update.state.position = vec3(8.0f, 9.0f, 10.0f);
    rig.deliver(update);
    // The update sets the simulated state directly, so the new position is there without a step.
    EXPECT_TRUE(samePlace(npc->currentState().position, vec3(8.0f, 9.0f, 10.0f)));

    WearChangeMessage wear;
    wear.spawnID = 77;
    wear.slot = Chest;
    wear.material = 3;
    wear.color = 0xFF112233;
    rig.deliver(wear);
    EXPECT_EQ(npc->info().equipment[Chest], 3u);
    EXPECT_EQ(npc->info().equipmentColors[Chest], 0xFF112233u);
    // A slot beyond the equipment is ignored.
    wear.slot = 200;
    rig.deliver(wear);
    // Ignoring the slot still counts as handling the message, so no line about an unhandled one
    // follows.
    EXPECT_TRUE(wear.handled());

    HPUpdateMessage hp;
    hp.spawnID = 77;
    hp.currentHP = 40;
    hp.maximumHP = 90;
    rig.deliver(hp);
    // Current and maximum hit points differ, so that a mix-up of the two would show.
    EXPECT_EQ(npc->currentHP(), 40);
    EXPECT_EQ(npc->maxHP(), 90);

    SpawnAppearanceMessage appearance;
    appearance.spawnID = 77;
    appearance.type = CharacterActor::AppearanceEvent;
    appearance.parameter = CharacterActor::Appearance110;
    rig.deliver(appearance);
    EXPECT_EQ(npc->appearance(), int(CharacterActor::Appearance110));
    {
        // A type beyond the actor's events still leaves its line.
        DebugCapture capture;
        appearance.type = 16;
        appearance.parameter = 3;
        rig.deliver(appearance);
        EXPECT_TRUE(capture.messages().contains("Spawn event: 16, arg: 3 for spawn: 77"))
            << capture.messages().join('\n').toStdString();
        // The unknown type leaves the appearance from the message before it untouched.
        EXPECT_EQ(npc->appearance(), int(CharacterActor::Appearance110));
    }

    DeleteSpawnMessage remove;
    remove.spawnID = 77;
    rig.deliver(remove);
    // Asked by identifier, since the old pointer must not be used after the deletion.
    EXPECT_EQ(actors()->findActor(77), nullptr);
}

TEST_F(InZoneTest, DeathMakesACorpseThatDeleteSpawnKeeps)
{
    ASSERT_NE(addSpawn(78), nullptr);
    DeathMessage death;
    death.spawnID = 78;
    // The player's own spawn identifier, so the player is the killer.
    death.killerID = 0x3e8;
    death.damage = 12;
    rig.deliver(death);
    CharacterActor *corpse = actors()->findActor(78);
    ASSERT_NE(corpse, nullptr);
    EXPECT_TRUE(corpse->isCorpse());

    DeleteSpawnMessage remove;
    remove.spawnID = 78;
    rig.deliver(remove);
    // The very same object must still be found: death turned the character into a corpse in place,
    // and a corpse stays where a living character would be deleted.
    EXPECT_EQ(actors()->findActor(78), corpse);
    EXPECT_TRUE(remove.handled());
}

TEST_F(InZoneTest, ThePlayerHasTheHitPointsTheServerSends)
{
    // The test server's own rule: a base value plus a fixed amount for each level of the
    // character.
    const int full = ZoneServer::PLAYER_BASE_HIT_POINTS +
                     ZoneServer::PLAYER_HIT_POINTS_PER_LEVEL * rig.config.characters[0].level;
    // The hit points come in a message of their own, which may arrive after the zone is entered;
    // until then the maximum is 0.
    ASSERT_TRUE(rig.runUntil([&] { return player()->maxHP() != 0; }, 200));
    EXPECT_EQ(player()->currentHP(), full);
    EXPECT_EQ(player()->maxHP(), full);
}

TEST_F(InZoneTest, MessagesForMissingSpawnsAreHandledAndChangeNothing)
{
    const int before = actors()->actors().size();
    ClientUpdateMessage update;
    update.spawnID = 999;
    DeleteSpawnMessage remove;
    remove.spawnID = 999;
    DeathMessage death;
    death.spawnID = 999;
    // The three messages take different paths through the client, yet each must count as handled
    // when the zone has no character 999, and none may create one.
    Message *messages[] = {&update, &remove, &death};
    for (Message *message : messages) {
        rig.deliver(*message);
        EXPECT_TRUE(message->handled());
    }
    EXPECT_EQ(actors()->actors().size(), before);
}

TEST_F(InZoneTest, ChatAndCombatGoToTheLogByNameAndRawToTheDebugOutput)
{
    // "Visitor" in the zone, the player "Testwarrior" as spawn 0x3e8.
    ASSERT_NE(addSpawn(0x4d), nullptr);
    const QString me = rig.config.characters[0].name;
    ASSERT_EQ(player()->spawnID(), 0x3e8u);

    // The builders below return owned messages, because the table holds different message types
    // through one base pointer.
    const auto damage = [](unsigned source, unsigned target, unsigned amount) {
        auto m = std::make_unique<DamageMessage>();
        m->sourceID = quint16(source);
        m->targetID = quint16(target);
        m->amount = amount;
        return m;
    };
    const auto death = [](unsigned dead, unsigned killer) {
        auto m = std::make_unique<DeathMessage>();
        m->spawnID = dead;
        m->killerID = killer;
        m->damage = 12;
        return m;
    };
    const auto chat = [](const QString &sender, const QString &target, unsigned channel,
                         const QString &text) {
        auto m = std::make_unique<ChannelMessageMessage>();
        m->sender = sender;
        m->target = target;
        m->channel = channel;
        m->text = text;
        return m;
    };
    auto special = std::make_unique<SpecialMesgMessage>();
    special->messageType = 13;
    special->targetID = 5;
    special->text = "You feel a chill.";
    auto formatted = std::make_unique<FormattedMessageMessage>();
    formatted->stringID = 1234;
    formatted->messageType = 4;
    // Two arguments, which the expected line reports as a count and not by their text.
    formatted->arguments = {"a", "b"};

    struct Case
    {
        std::unique_ptr<Message> message;
        QString line;
        // What the debug output keeps; empty when it is the line itself.
        QString raw;
    };
    // The log names characters: underscores become spaces and trailing digits go, so "Test_npc01"
    // reads "Test npc". One point is singular, the player's own speech reads "You say", and a
    // killer of 0 gives "has died" with nobody named. The debug output keeps names and numbers as
    // they came, with the killer before the dead.
    Case cases[] = {
        {damage(0x4d, 0x3e8, 7), "Visitor hits " + me + " for 7 points",
         "Damage: 0x4d -> 0x3e8: 7 hp"},
        {damage(0x3e8, 0x4d, 1), me + " hits Visitor for 1 point", "Damage: 0x3e8 -> 0x4d: 1 hp"},
        // Spawns the zone does not hold go by their numbers.
        {damage(0x10, 0x20, 7), "Spawn 16 hits spawn 32 for 7 points",
         "Damage: 0x10 -> 0x20: 7 hp"},
        {chat(me, "", GameClient::SAY_CHANNEL, "hello there"), "You say, 'hello there'",
         "['" + me + "' -> ''] hello there"},
        {chat("Test_npc01", me, GameClient::SAY_CHANNEL, "Well met."), "Test npc says, 'Well met.'",
         "['Test_npc01' -> '" + me + "'] Well met."},
        {chat("Alice", "Bob", 5, "anyone?"), "Alice says on channel 5, 'anyone?'",
         "['Alice' -> 'Bob'] anyone?"},
        {std::move(special), "[Type 13 target 5] You feel a chill.", QString()},
        {std::move(formatted), "[StrID=1234 type=4 numArgs=2]", QString()},
        {death(0x4d, 0x3e8), "Visitor has been slain by " + me, "Death: 0x3e8 -> 0x4d: 12 hp"},
        {death(0x3e8, 0), me + " has died", "Death: 0x0 -> 0x3e8: 12 hp"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.line));
        DebugCapture debug;
        rig.deliver(*c.message);
        EXPECT_TRUE(c.message->handled());
        // The last line is compared, so a message that logs a second line after the expected one
        // fails too.
        EXPECT_EQ(rig.log.lines().last(), c.line);
        const QString raw = c.raw.isEmpty() ? c.line : c.raw;
        EXPECT_TRUE(DebugCapture::messages().contains(raw))
            << qPrintable(DebugCapture::messages().join('\n'));
    }
}

TEST_F(InZoneTest, OnlyUnhandledMessagesAreLoggedAsSuch)
{
    GroundSpawnMessage ground;
    ground.object.name = "IT_NONE";
    MoveDoorMessage door;
    Message *handled[] = {&ground, &door};
    for (Message *message : handled) {
        rig.deliver(*message);
        EXPECT_TRUE(message->handled());
    }
    // Goes through the whole log since the rig was made, so the messages of login and zone entry
    // are covered as well as the two above.
    for (const QString &line : rig.log.lines())
        EXPECT_FALSE(line.startsWith("Unhandled message")) << qPrintable(line);

    Message bare(MessageID::Camp);
    rig.deliver(bare);
    EXPECT_EQ(rig.log.lines().last(), unhandledLine(MessageID::Camp));
}

TEST_F(InZoneTest, ZoneChangeRequestForTheCurrentZoneMovesThePlayer)
{
    RequestClientZoneChangeMessage request;
    // The request names the zone the player is already in, which turns it into a move within the
    // zone.
    request.zoneID = rig.zoneID();
    request.x = 11.0f;
    request.y = 12.0f;
    request.z = 13.0f;
    request.heading = 90.0f;
    rig.deliver(request);
    EXPECT_TRUE(rig.logged(
        QString::asprintf("Received zone change request: zoneID %d (11.000000 12.000000 13.000000)",
                          int(rig.zoneID()))));
    EXPECT_TRUE(samePlace(player()->currentState().position, vec3(11.0f, 12.0f, 13.0f)));
    // No interpolation from the old place.
    EXPECT_TRUE(samePlace(player()->previousState().position, vec3(11.0f, 12.0f, 13.0f)));
    EXPECT_FLOAT_EQ(player()->currentState().heading, 90.0f);
    // No zone change is begun for this, so the client stays connected and the stage is not
    // touched.
    EXPECT_FALSE(rig.client()->isChangingZones());
}

TEST_F(InZoneTest, ZoneChangeRequestForAnotherZoneAsksToChange)
{
    ZoneInfo other;
    // Any other zone from the catalogue will do; the check below makes sure that it is not the
    // rig's own.
    ASSERT_TRUE(other.findByIndex(1));
    ASSERT_NE(other.zoneID, rig.zoneID());
    RequestClientZoneChangeMessage request;
    request.zoneID = other.zoneID;
    request.x = 1.0f;
    rig.deliver(request);
    // The flag is set as soon as the request is handled, while the message to the server needs
    // some steps to arrive.
    EXPECT_TRUE(rig.client()->isChangingZones());
    EXPECT_TRUE(
        rig.runUntil([&] { return rig.zone.count(opcodeOf(MessageID::ZoneChange)) == 1; }, 200));
}

TEST_F(InZoneTest, ChangeZoneUsesTheLastZonePoints)
{
    SendZonepointsMessage points;
    ZonePoint point;
    point.pointID = 4;
    point.zoneID = 9;
    points.points.append(point);
    // Zone points arrive while the zone loads.
    rig.launcher.setStage(eLaunchLoadingZone);
    // Called directly, past the usual delivery, with the launcher set to the loading stage for the
    // length of the call.
    rig.client()->handleZoneLoadMessage(points);
    rig.launcher.setStage(eLaunchEnteredZone);
    ASSERT_EQ(rig.client()->zonePoints().size(), 1);

    {
        DebugCapture debug;
        // The list holds point 4 alone, so 5 is refused with a warning and no zone change begins.
        // The same call with 4 then succeeds, which shows that the list was used.
        rig.client()->changeZone(5);
        EXPECT_TRUE(DebugCapture::messages().contains("warning: unknown zone point ID: 5"));
    }
    EXPECT_FALSE(rig.client()->isChangingZones());
    rig.client()->changeZone(4);
    EXPECT_TRUE(rig.client()->isChangingZones());
}

TEST_F(InZoneTest, ChatCommandsMoveThePlayer)
{
    const unsigned short here = rig.zoneID();
    ZoneInfo other;
    ASSERT_TRUE(other.findByIndex(1));
    const QString chat =
        QString("chat from '%1' on channel 8: ").arg(rig.config.characters[0].name);

    // The command takes y before x, so (10, 20, 30) is sent as "20 10 30".
    rig.client()->gotoZone(vec3(10.0f, 20.0f, 30.0f), here);
    EXPECT_TRUE(serverSees(chat + "#goto 20 10 30"));
    // Numbers are written with up to six significant digits: -2.25 stays as it is, and 1234567
    // becomes 1.23457e+06.
    rig.client()->gotoZone(vec3(1.5f, -2.25f, 1234567.0f), here);
    EXPECT_TRUE(serverSees(chat + "#goto -2.25 1.5 1.23457e+06"));
    // For another zone the command carries the zone's short name and leaves the position out.
    rig.client()->gotoZone(vec3(), other.zoneID);
    EXPECT_TRUE(serverSees(chat + "#zone " + other.shortName));

    ZoneInfo unknown;
    // Makes sure that the catalogue really lacks this number, as the check below would otherwise
    // prove nothing.
    ASSERT_FALSE(unknown.findByID(65000));
    const int sent = rig.zone.count(eOpChannelMessage);
    rig.client()->gotoZone(vec3(), 65000);
    // Gives a message sent by mistake time to reach the server before the count is compared.
    for (int i = 0; i < 20; i++)
        rig.step();
    EXPECT_EQ(rig.zone.count(eOpChannelMessage), sent);
}

TEST_F(InZoneTest, TypedTextIsEchoedToTheLog)
{
    rig.client()->sendTextMessage("good day");
    EXPECT_TRUE(rig.runUntil([&] { return rig.logged("You say, 'good day'"); }, 200));
}

TEST_F(InZoneTest, PlayerUpdatesAreSentOnlyInTheZone)
{
    SpawnState state;
    state.position = vec3(3.0f, 4.0f, 5.0f);
    rig.client()->sendPlayerUpdate(ZoneServer::FIRST_PLAYER_SPAWN_ID, state);
    // The server's log shows the position it read from the message, so the sending and the
    // coordinates are checked together.
    EXPECT_TRUE(serverSees(QString("spawn %1 at 3 4 5").arg(ZoneServer::FIRST_PLAYER_SPAWN_ID)));

    // Camping keeps the zone loaded and the connection up, so it is the stage alone that holds the
    // next update back.
    rig.client()->logout();
    ASSERT_EQ(rig.launcher.stage(), eLaunchCamping);
    const int sent = rig.zone.count(eOpClientUpdate);
    rig.client()->sendPlayerUpdate(ZoneServer::FIRST_PLAYER_SPAWN_ID, state);
    for (int i = 0; i < 20; i++)
        rig.step();
    EXPECT_EQ(rig.zone.count(eOpClientUpdate), sent);
}

TEST_F(InZoneTest, CampingLeavesTheZoneAfterThirtySeconds)
{
    rig.client()->logout();
    EXPECT_EQ(rig.launcher.stage(), eLaunchCamping);
    EXPECT_TRUE(rig.runUntil([&] { return rig.zone.count(opcodeOf(MessageID::Camp)) == 1; }, 200));
    // The clock has already moved on while the rig waited for the message, so 500 ms are kept in
    // hand to stay short of the delay. The 600 ms below then pass it.
    rig.advance(GameClient::CAMP_DELAY - 500);
    EXPECT_EQ(rig.launcher.stage(), eLaunchCamping);
    EXPECT_TRUE(rig.game->zone()->isLoaded());
    rig.advance(600);
    // The recorded stages are searched because the launcher may already have moved on from leaving
    // the zone.
    EXPECT_TRUE(rig.stages.contains(eLaunchLeavingZone));
    EXPECT_FALSE(rig.game->zone()->isLoaded());
    EXPECT_TRUE(rig.runToStage(eLaunchSelectCharacter));
    EXPECT_EQ(rig.zone.count(eOpLogout), 1);
}

TEST_F(InZoneTest, CampingSaysHowLongItTakesAndMovingStays)
{
    EXPECT_TRUE(rig.client()->campingText().isEmpty());
    rig.client()->logout();
    ASSERT_EQ(rig.launcher.stage(), eLaunchCamping);
    EXPECT_EQ(rig.client()->campingText(), "Camping: you leave the zone in 30 s.\nMove to stay.");
    // Leaves 2.5 s, which the text rounds up to 3, so it does not promise less time than there is.
    rig.advance(GameClient::CAMP_DELAY - 2500);
    EXPECT_EQ(rig.client()->campingText(), "Camping: you leave the zone in 3 s.\nMove to stay.");
    rig.client()->stayInZone();
    EXPECT_EQ(rig.launcher.stage(), eLaunchEnteredZone);
    EXPECT_TRUE(rig.client()->campingText().isEmpty());
    EXPECT_TRUE(rig.logged("You stay in the zone."));
    // Twice the time that was left: a camp timer still running would have taken the player out by
    // now.
    rig.advance(5000);
    EXPECT_EQ(rig.launcher.stage(), eLaunchEnteredZone);
    EXPECT_TRUE(rig.game->zone()->isLoaded());
    // Outside camping, moving changes no stage.
    rig.client()->stayInZone();
    EXPECT_EQ(rig.launcher.stage(), eLaunchEnteredZone);
}

TEST_F(InZoneTest, CampingWithAZoneServerThatIsGoneEndsAtTheNotice)
{
    rig.zone.setNpcStepInterval(0);
    // Every packet in either direction is lost, which to the client looks like a server that is
    // gone.
    rig.zone.setLoss(1.0);
    const int64_t killed = rig.now;
    rig.client()->logout();
    ASSERT_EQ(rig.launcher.stage(), eLaunchCamping);
    ASSERT_TRUE(rig.runToStage(eLaunchSelectCharacter, 2000));
    // The connection's silence limit ends the camping, with 500 ms allowed for the steps around
    // it.
    EXPECT_LE(rig.now - killed, Connection::SILENCE_TIMEOUT_MS + 500);
    EXPECT_EQ(rig.launcher.notice(), "The zone server stopped answering.");
    EXPECT_FALSE(rig.game->zone()->isLoaded());
    // The camp timer went with the camping.
    EXPECT_FALSE(rig.client()->campTimer()->active());
}

TEST_F(InZoneTest, CampTimerDoesNothingOnceCampingHasEnded)
{
    rig.client()->logout();
    ASSERT_EQ(rig.launcher.stage(), eLaunchCamping);
    // The stage is changed behind the client's back, as if a zone change had begun while the timer
    // was still due.
    rig.launcher.setStage(eLaunchChangingZone);
    // The signal is sent by hand to stand for a timer that elapses late; its handler has to look
    // at the stage before leaving the zone.
    emit rig.client()->campTimer()->elapsed();
    EXPECT_EQ(rig.launcher.stage(), eLaunchChangingZone);
}

TEST_F(InZoneTest, ZoneChangeReconnectsThroughTheWorldServer)
{
    ZoneInfo other;
    ASSERT_TRUE(other.findByIndex(1));
    RequestClientZoneChangeMessage request;
    request.zoneID = other.zoneID;
    // Forgets the stages of the first entry, so that the list compared below holds this zone
    // change alone.
    rig.stages.clear();
    rig.deliver(request);
    ASSERT_TRUE(rig.runUntil([&] {
        // The launcher is in the entered stage from the beginning, so that condition by itself
        // would end the wait at once; the changing stage must have been seen first.
        return rig.stages.contains(eLaunchChangingZone) &&
               rig.launcher.stage() == eLaunchEnteredZone;
    }));
    const QVector<LaunchStage> walk = {eLaunchChangingZone, eLaunchEnteringWorld,
                                       eLaunchEnteredWorld, eLaunchEnteringZone,
                                       eLaunchLoadingZone,  eLaunchEnteredZone};
    // The whole way is compared in order: login and server selection are not repeated, and the
    // client goes back in through the world server.
    EXPECT_EQ(rig.stages, walk);
    EXPECT_EQ(rig.serverLogged("changing zones"), 1);
    EXPECT_TRUE(rig.game->zone()->isLoaded());
    // Arriving must clear the flag, since the client would otherwise still count as being on its
    // way.
    EXPECT_FALSE(rig.client()->isChangingZones());
    // The second entry asks for the spawns at once: the new zone record came with the first.
    EXPECT_EQ(rig.zone.count(eOpZoneEntry), 2);
    EXPECT_EQ(rig.zone.count(eOpReqNewZone), 1);
    EXPECT_EQ(rig.zone.count(eOpReqClientSpawn), 2);
}
