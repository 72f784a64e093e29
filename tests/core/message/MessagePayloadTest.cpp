/*
 * Checks how raw payloads become messages and how a message becomes a payload. The reading tests
 * share a fixture whose read() passes bytes to MessagePayload::read, which appends to the
 * fixture's list, and whose destructor releases what ended up there. Payloads come from the
 * constants below or from combined(), which can be nested. Failures show in the returned flag and
 * often also in the debug lines that DebugCapture collects. The writing tests call findInfo first,
 * because write takes the MessageInfo it fills.
 */
#include "MessageTestUtil.h"

#include "core/message/DeleteSpawnMessage.h"
#include "core/message/MessageInfo.h"
#include "core/message/MessagePayload.h"
#include "core/message/SessionReadyMessage.h"
#include "core/message/StaminaMessage.h"

#include <gtest/gtest.h>

namespace {

// Owns what a read leaves in the list.
class MessagePayloadTest : public ::testing::Test
{
protected:
    ~MessagePayloadTest() override
    {
        // A refused payload can still leave messages here, so the release does not depend on what
        // read() returned.
        for (Message *message : messages)
            Message::destroy(message);
    }

    bool read(ByteVector payload)
    {
        return MessagePayload::read(payload.data(), static_cast<unsigned int>(payload.size()),
                                    messages);
    }

    // Nothing clears the list between reads of one test, so later sizes count the earlier messages
    // too.
    MessageList messages;
};

// An AppCombined payload of the given complete sub-payloads.
ByteVector combined(const std::vector<ByteVector> &parts)
{
    // The opcode is stored low byte first, so these two bytes are 0x1900.
    ByteVector payload = {0x00, 0x19};
    for (const ByteVector &part : parts) {
        // The length prefix is one byte, so a part may have at most 255 bytes; 256 would be
        // written as 0.
        payload.push_back(static_cast<unsigned char>(part.size()));
        payload.insert(payload.end(), part.begin(), part.end());
    }
    return payload;
}

const ByteVector s_deleteSpawn7 = {0xBC, 0x55, 0x07, 0x00, 0x00, 0x00};
const ByteVector s_deleteSpawnShort = {0xBC, 0x55, 0x07};
const ByteVector s_stamina = {0x83, 0x7A, 1, 0, 0, 0, 2, 0, 0, 0};
const ByteVector s_guildsList = {0x57, 0x69, 0xAA, 0xBB};

} // namespace

TEST_F(MessagePayloadTest, ReadsOneMessage)
{
    ASSERT_TRUE(read(s_deleteSpawn7));
    ASSERT_EQ(messages.size(), 1);
    DeleteSpawnMessage *message = messageCast<DeleteSpawnMessage>(messages[0]);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->spawnID, 7u);
}

// Opcode 0x6957 is known but has no decoding class, so the bytes 0xAA and 0xBB cannot cause a
// refusal.
TEST_F(MessagePayloadTest, MessageWithoutClassIsBareAndItsBodyIgnored)
{
    ASSERT_TRUE(read(s_guildsList));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0]->id(), MessageID::GuildsList);
    EXPECT_EQ(messages[0]->flags(), Message::Flags());
}

TEST_F(MessagePayloadTest, RefusesShortAndUnknownPayloads)
{
    EXPECT_FALSE(read({}));
    EXPECT_FALSE(read({0xBC}));
    // Opcodes 0x0019 and 0x0000 belong to no message.
    EXPECT_FALSE(read({0x19, 0x00, 0x01}));
    EXPECT_FALSE(read({0x00, 0x00}));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MessagePayloadTest, UndecodableBodyIsRefusedWithItsName)
{
    DebugCapture capture;
    // The opcode alone: an empty body is too short.
    EXPECT_FALSE(read({0xBC, 0x55}));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(capture.messages(), QStringList()
                                      << "Could not decode message of type: DeleteSpawn (0x55bc)");
}

TEST_F(MessagePayloadTest, CombinedKeepsGoodSubMessagesAndRefusesTheWhole)
{
    DebugCapture capture;
    // The middle part has one body byte where four are needed. The Stamina behind it is still
    // read, because the length byte tells where the next part starts even when a body is unusable.
    EXPECT_FALSE(read(combined({s_deleteSpawn7, s_deleteSpawnShort, s_stamina})));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0]->id(), MessageID::DeleteSpawn);
    EXPECT_EQ(messages[1]->id(), MessageID::Stamina);
    EXPECT_EQ(messageCast<StaminaMessage>(messages[1])->raw4, 2u);
    // Opcode 2, length byte 1, first sub-message 6, length byte 1: offset 10.
    EXPECT_EQ(capture.messages(), QStringList()
                                      << "Could not decode message of type: DeleteSpawn (0x55bc)"
                                      << "warning: could not read sub-message at offset 10");
}

TEST_F(MessagePayloadTest, NestedCombinedInPayloadOrder)
{
    // The inner payload is expanded where it stands, before the last Stamina is read, and neither
    // AppCombined adds an entry of its own.
    ASSERT_TRUE(read(combined({s_stamina, combined({s_deleteSpawn7, s_guildsList}), s_stamina})));
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[0]->id(), MessageID::Stamina);
    EXPECT_EQ(messages[1]->id(), MessageID::DeleteSpawn);
    EXPECT_EQ(messages[2]->id(), MessageID::GuildsList);
    EXPECT_EQ(messages[3]->id(), MessageID::Stamina);
}

TEST_F(MessagePayloadTest, CombinedEdges)
{
    // An empty AppCombined yields nothing and is not refused.
    EXPECT_TRUE(read(combined({})));
    EXPECT_TRUE(messages.isEmpty());

    DebugCapture capture;
    // A zero-length sub-message is refused; the next one is still read.
    EXPECT_FALSE(read(combined({{}, s_stamina})));
    EXPECT_EQ(messages.size(), 1);

    // A length byte running past the end stops the loop.
    ByteVector overrun = combined({s_stamina});
    overrun.push_back(40);
    overrun.push_back(0x83);
    // Opcode, length and Stamina take 13 bytes; length 40 sits at offset 13 and only one byte
    // follows it. The Stamina ahead is kept, which brings the list from 1 to 2.
    EXPECT_FALSE(read(overrun));
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(capture.messages(), QStringList()
                                      << "warning: could not read sub-message at offset 3"
                                      << "warning: could not read sub-message at offset 14");
}

TEST_F(MessagePayloadTest, NestingIsBounded)
{
    ByteVector payload = s_deleteSpawn7;
    // Each round adds three bytes, the opcode and a length. The payload fits the one-byte length
    // only while the limit is at most 83, since 6 + 3 * 83 = 255.
    for (int depth = 1; depth <= MessagePayload::MAX_COMBINED_DEPTH; ++depth)
        payload = combined({payload});
    EXPECT_TRUE(read(payload));
    EXPECT_EQ(messages.size(), 1);

    DebugCapture capture;
    // One level past the limit: the innermost DeleteSpawn is not reached and the list stays at 1.
    EXPECT_FALSE(read(combined({payload})));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(MessagePayloadTest, UnwrappedBodyIsDecodedButNeverUnpacked)
{
    ByteVector body = {9, 0, 0, 0};
    ASSERT_TRUE(MessagePayload::readBody(0x55BC, body.data(), 4, messages));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messageCast<DeleteSpawnMessage>(messages[0])->spawnID, 9u);

    // A well-formed AppCombined body, length 6 and then a DeleteSpawn, yet readBody yields one
    // AppCombined message instead of the DeleteSpawn inside.
    ByteVector inner = {6, 0xBC, 0x55, 1, 0, 0, 0};
    ASSERT_TRUE(MessagePayload::readBody(0x1900, inner.data(), 7, messages));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1]->id(), MessageID::AppCombined);
    EXPECT_FALSE(MessagePayload::readBody(0x0019, body.data(), 4, messages));
}

TEST(MessagePayloadWriteTest, WritesOpcodeAndBody)
{
    SessionReadyMessage message;
    MessageInfo info;
    ASSERT_TRUE(MessagePayload::findInfo(message, info));
    // packetSize() counts the two opcode bytes as well, hence 14 for a body of 12.
    ByteVector payload(message.packetSize(), 0);
    BufferStream stream(payload.data(), static_cast<unsigned int>(payload.size()));
    ASSERT_TRUE(MessagePayload::write(message, info, stream));
    EXPECT_EQ(stream.offset(), 14u);
    EXPECT_EQ(payload, ByteVector({0x01, 0x00, 2, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0}));
}

TEST(MessagePayloadWriteTest, FailuresAreReported)
{
    DebugCapture capture;
    MessageInfo info;
    EXPECT_FALSE(MessagePayload::findInfo(Message(static_cast<MessageID>(500)), info));

    // A bare message has no body to encode.
    Message bare(MessageID::ApproveWorld);
    ASSERT_TRUE(MessagePayload::findInfo(bare, info));
    ByteVector payload(bare.packetSize(), 0);
    BufferStream stream(payload.data(), 2);
    // The opcode goes out before the body is tried, so a failed write leaves 0x25, 0x3C in the
    // buffer.
    EXPECT_FALSE(MessagePayload::write(bare, info, stream));
    EXPECT_EQ(payload, ByteVector({0x25, 0x3C}));

    SessionReadyMessage ready;
    ByteVector tooSmall(10, 0);
    BufferStream small(tooSmall.data(), 10);
    ASSERT_TRUE(MessagePayload::findInfo(ready, info));
    // Ten bytes leave eight after the opcode, too few for the body of 12.
    EXPECT_FALSE(MessagePayload::write(ready, info, small));

    EXPECT_EQ(capture.messages(), QStringList()
                                      << "Could not get information for message type 500."
                                      << "Could not encode message of type ApproveWorld (27)."
                                      << "Could not encode message of type SessionReady (309).");
}
