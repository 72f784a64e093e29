/*
 * Plays a client against the world server: it logs in with a session key, reads the character list
 * and asks to enter the world with one of the characters. Expected values come from the
 * configuration the servers run with, and the zone server's port from the running zone server.
 * Both tests go through worldLogin(), because a request to enter the world is judged by the key
 * given there as well as by the character's name.
 */
#include "MessageHelpers.h"
#include "ServerFixture.h"

#include "tools/testserver/TestSessionCodec.h"

#include "core/message/EnterWorldMessage.h"
#include "core/message/SendCharInfoMessage.h"
#include "core/message/SendLoginInfoMessage.h"
#include "core/message/ZoneServerInfoMessage.h"

namespace {

class WorldServerTest : public ServerFixture
{
protected:
    void worldLogin(TestClient &client, const QString &key)
    {
        // A failed assertion leaves only this helper; the test that called it goes on and fails
        // later at its first missing answer.
        ASSERT_TRUE(client.connect());
        SendLoginInfoMessage info;
        info.number = 1;
        info.key = key;
        client.sendMessage(info);
    }

    void checkCharacterList(bool combined);
};

TEST_F(WorldServerTest, AnswersTheWorldLoginWithTheCharacterList)
{
    for (bool combine : {false, true}) {
        SCOPED_TRACE(combine ? "combined" : "one packet a datagram");
        TestServerConfig config = TestServerConfig::defaults();
        config.combine = combine;
        // Starts the servers anew for each setting. The check sits in a method of its own because
        // the local config hides the fixture's config(), and because a failed assertion there
        // still lets the second setting run.
        start(config);
        checkCharacterList(combine);
    }
}

void WorldServerTest::checkCharacterList(bool combined)
{
    TestClient client(world->port());
    worldLogin(client, config().sessionKey);

    const std::unique_ptr<Message> entered = client.waitForMessage(opcodeOf(MessageID::EnterWorld));
    ASSERT_NE(entered, nullptr);
    EXPECT_EQ(entered->id(), MessageID::EnterWorld);
    const std::unique_ptr<Message> list = client.waitForMessage(opcodeOf(MessageID::SendCharInfo));
    const SendCharInfoMessage *characters = as<SendCharInfoMessage>(list);
    ASSERT_NE(characters, nullptr);
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(characters->characters.size(), config().characters.size());
    for (int i = 0; i < characters->characters.size(); ++i) {
        SCOPED_TRACE(i);
        const CharacterInfo &got = characters->characters[i];
        const TestCharacter &expected = config().characters[i];
        EXPECT_EQ(got.name, expected.name);
        EXPECT_EQ(got.level, expected.level);
        EXPECT_EQ(got.race, expected.race);
        EXPECT_EQ(got.classID, expected.classID);
        EXPECT_EQ(got.zone, expected.zoneID);
    }
    int combinedDatagrams = 0;
    for (const QByteArray &datagram : client.datagrams())
        combinedDatagrams += TestSessionCodec::readBE16(datagram, 0) == TestSessionCodec::eCombined;
    EXPECT_EQ(combinedDatagrams > 0, combined);
}

TEST_F(WorldServerTest, NamesTheZoneServerForAKnownCharacterOnly)
{
    struct Case
    {
        const char *name;
        QString key;
        QString character;
        bool entered;
    };
    const Case cases[] = {
        {"known character", config().sessionKey, config().characters[1].name, true},
        {"unknown character", config().sessionKey, "Nobody", false},
        {"wrong session key", "WRONGKEY", config().characters[1].name, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestClient client(world->port());
        worldLogin(client, c.key);
        // Handles what the server sends after the login before the next request goes out.
        client.pump();
        EnterWorldMessage enter;
        enter.name = c.character;
        client.sendMessage(enter);
        if (c.entered) {
            const std::unique_ptr<Message> info =
                client.waitForMessage(opcodeOf(MessageID::ZoneServerInfo));
            const ZoneServerInfoMessage *server = as<ZoneServerInfoMessage>(info);
            ASSERT_NE(server, nullptr);
            EXPECT_EQ(server->host, QStringLiteral("127.0.0.1"));
            // The client goes to the zone server next, so the port must be the one that server is
            // really listening on.
            EXPECT_EQ(server->port, zone->port());
        } else {
            const std::unique_ptr<Message> refusal =
                client.waitForMessage(opcodeOf(MessageID::ZoneUnavail));
            ASSERT_NE(refusal, nullptr);
            EXPECT_EQ(refusal->id(), MessageID::ZoneUnavail);
        }
    }
}

} // namespace
