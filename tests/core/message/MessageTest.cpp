/*
 * Checks the behaviour that messages share whatever their layout: creation by identifier, the
 * checked cast, minimum body lengths, packet sizes, flags and copying. The table of decodable
 * identifiers drives two of the tests, so a new decoding class needs one row there to be covered
 * by both. Messages made by Message::create are held in a MessagePtr, which gives them back
 * through Message::destroy, while those built directly live on the stack.
 */
#include "MessageTestUtil.h"

#include "core/message/ChannelMessageMessage.h"
#include "core/message/LoginMessage.h"
#include "core/message/MessageInfo.h"
#include "core/message/ZoneChangeMessage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every identifier with a decoding class, and the shortest body it accepts
// when zero-filled.
const struct
{
    MessageID id;
    // In bytes, without the opcode. ClientUpdate, for example, needs 2 for the spawn identifier
    // and 20 for the position block, so 22.
    unsigned int minimum;
} s_decodable[] = {
    {MessageID::Animation, 4},
    // The names, language, channel and the zero bytes; skill and text may be missing.
    {MessageID::ChannelMessage, 145},
    {MessageID::ChatMessage, 12},
    {MessageID::ClientUpdate, 22},
    {MessageID::Damage, 23},
    {MessageID::Death, 32},
    {MessageID::DeleteSpawn, 4},
    {MessageID::FormattedMessage, 13},
    {MessageID::GroundSpawn, 92},
    {MessageID::HPUpdate, 10},
    {MessageID::LoginAccepted, 42},
    {MessageID::MOTD, 1},
    {MessageID::MoveDoor, 2},
    {MessageID::NewSpawn, 384},
    {MessageID::NewZone, 700},
    {MessageID::PlayGameResponse, 20},
    {MessageID::RequestClientZoneChange, 20},
    {MessageID::SendCharInfo, 1704},
    {MessageID::SendZonepoints, 4},
    {MessageID::ServerListResponse, 20},
    {MessageID::SpawnAppearance, 8},
    {MessageID::SpecialMesg, 25},
    {MessageID::Stamina, 8},
    {MessageID::WearChange, 9},
    {MessageID::ZoneChange, 88},
    {MessageID::ZoneEntry, 384},
    {MessageID::ZoneServerInfo, 130},
    // Spawn records until the body ends: an empty body holds none.
    {MessageID::ZoneSpawns, 0},
};

// The deleter is a plain function pointer, so a MessagePtr has to be given &Message::destroy when
// it is built.
typedef std::unique_ptr<Message, void (*)(Message *)> MessagePtr;

MessagePtr create(MessageID id)
{
    return MessagePtr(Message::create(id), &Message::destroy);
}

} // namespace

TEST(MessageTest, CreateGivesTheClassOfEveryDecodableIdentifier)
{
    for (const auto &c : s_decodable) {
        SCOPED_TRACE(static_cast<int>(c.id));
        MessagePtr message = create(c.id);
        EXPECT_EQ(message->id(), c.id);
        EXPECT_EQ(message->flags(), Message::Flags(Message::eHasBody));
    }
    EXPECT_NE(messageCast<ZoneChangeMessage>(create(MessageID::ZoneChange).get()), nullptr);
}

TEST(MessageTest, CreateGivesBareMessagesForOtherIdentifiers)
{
    // Login has a class, but it is only ever sent.
    for (MessageID id : {MessageID::GuildsList, MessageID::EnterWorld, MessageID::Login,
                         MessageID::AppCombined, MessageID::NoMessage}) {
        SCOPED_TRACE(static_cast<int>(id));
        MessagePtr message = create(id);
        EXPECT_EQ(message->id(), id);
        EXPECT_EQ(message->flags(), Message::Flags());
        // Sixteen zero bytes would satisfy several of the decoders above, so the refusal comes
        // from the bare message and not from the length.
        EXPECT_FALSE(decodeBody(*message, ByteVector(16, 0)));
    }
    // Called directly because a unique_ptr holding null never runs its deleter.
    Message::destroy(nullptr);
}

TEST(MessageTest, CastNeedsTheBodyFlagAndTheIdentifier)
{
    Message bare(MessageID::ZoneChange);
    // The identifier matches, but the object is a plain Message, so a downcast would reach fields
    // that do not exist.
    EXPECT_EQ(messageCast<ZoneChangeMessage>(&bare), nullptr);
    ChannelMessageMessage chat;
    EXPECT_EQ(messageCast<ZoneChangeMessage>(&chat), nullptr);
    EXPECT_EQ(messageCast<ChannelMessageMessage>(&chat), &chat);
    EXPECT_EQ(messageCast<ChannelMessageMessage>(static_cast<Message *>(nullptr)), nullptr);
}

TEST(MessageTest, MinimumBodyLengths)
{
    for (const auto &c : s_decodable) {
        SCOPED_TRACE(static_cast<int>(c.id));
        // ZoneSpawns has minimum 0, and 0 - 1 in unsigned arithmetic would ask for a body of about
        // four billion bytes.
        if (c.minimum > 0) {
            EXPECT_FALSE(decodeBody(*create(c.id), ByteVector(c.minimum - 1, 0)));
        }
        EXPECT_TRUE(decodeBody(*create(c.id), ByteVector(c.minimum, 0)));
    }
}

TEST(MessageTest, PacketSizeByIdentifier)
{
    const struct
    {
        MessageID id;
        unsigned int size;
    } cases[] = {
        {MessageID::ClientUpdate, 38},
        {MessageID::EnterWorld, 74},
        {MessageID::PlayGameRequest, 16},
        {MessageID::SendLoginInfo, 466},
        {MessageID::ServerListRequest, 12},
        {MessageID::SessionReady, 14},
        {MessageID::SpawnAppearance, 10},
        {MessageID::ZoneChange, 90},
        {MessageID::ZoneEntry, 70},
        {MessageID::ApproveWorld, 2},
        {MessageID::NewZone, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.id));
        // The size belongs to the identifier, so a bare message and a created one agree. It covers
        // the opcode and the body to be sent: ZoneEntry gives 2 + 68 = 70, although the body it
        // receives needs at least 384.
        EXPECT_EQ(Message(c.id).packetSize(), c.size);
        EXPECT_EQ(create(c.id)->packetSize(), c.size);
    }
}

TEST(MessageTest, FlagsAndCopies)
{
    Message message(MessageID::Camp);
    EXPECT_FALSE(message.handled());
    message.setHandled(true);
    EXPECT_TRUE(message.handled());
    EXPECT_EQ(message.flags(), Message::Flags(Message::eHandled));
    message.enableFlags(Message::eHasBody);
    message.clearFlags(Message::eHandled);
    EXPECT_EQ(message.flags(), Message::Flags(Message::eHasBody));
    message.setHandled(true);
    message.setHandled(false);
    // setHandled(false) takes away its own bit only; eHasBody, on which messageCast relies, stays.
    EXPECT_EQ(message.flags(), Message::Flags(Message::eHasBody));

    LoginMessage login;
    login.user = "abc";
    login.setHandled(true);
    // Copying carries the base flags along with the fields of the class.
    LoginMessage copy(login);
    EXPECT_EQ(copy.user, "abc");
    EXPECT_TRUE(copy.handled());
    LoginMessage assigned;
    assigned = login;
    EXPECT_EQ(assigned.user, "abc");
    EXPECT_EQ(assigned.flags(), login.flags());
}
