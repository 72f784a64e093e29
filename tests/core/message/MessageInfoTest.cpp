/*
 * Checks the message table, which ties an identifier to a name and a wire opcode, by looking
 * entries up from both sides. findByID and findByCode fill the object they are called on and
 * return whether there was an entry; a failed lookup leaves the object unchanged. Identifiers
 * follow the byte order of the names. Going from an identifier to its opcode and back can end at
 * another message, because five opcodes are shared by two messages each.
 */
#include "core/message/MessageInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// One expected table entry. The number is written out beside the enumerator so that a shift in the
// enumeration is noticed, even when both lookups still agree with each other.
struct OpcodeCase
{
    MessageID id;
    int number;
    const char *name;
    unsigned short code;
};

// Every message the client sends, receives by identifier or decodes.
const OpcodeCase s_wireOpcodes[] = {
    {MessageID::Animation, 22, "Animation", 0x2ACF},
    {MessageID::AppCombined, 24, "AppCombined", 0x1900},
    {MessageID::ApproveWorld, 27, "ApproveWorld", 0x3C25},
    {MessageID::Camp, 50, "Camp", 0x78C1},
    {MessageID::ChannelMessage, 54, "ChannelMessage", 0x1004},
    {MessageID::ChatMessage, 60, "ChatMessage", 0x0016},
    {MessageID::ClientReady, 67, "ClientReady", 0x5E20},
    {MessageID::ClientUpdate, 68, "ClientUpdate", 0x14CB},
    {MessageID::Damage, 86, "Damage", 0x5C78},
    {MessageID::Death, 87, "Death", 0x6160},
    {MessageID::DeleteSpawn, 92, "DeleteSpawn", 0x55BC},
    {MessageID::EnterWorld, 123, "EnterWorld", 0x7CBA},
    {MessageID::FormattedMessage, 136, "FormattedMessage", 0x5A48},
    {MessageID::GroundSpawn, 160, "GroundSpawn", 0x0F47},
    {MessageID::GuildsList, 182, "GuildsList", 0x6957},
    {MessageID::HPUpdate, 183, "HPUpdate", 0x3BCF},
    {MessageID::Login, 216, "Login", 0x0002},
    {MessageID::LoginAccepted, 217, "LoginAccepted", 0x0017},
    {MessageID::Logout, 218, "Logout", 0x61FF},
    {MessageID::LogoutReply, 219, "LogoutReply", 0x3CDC},
    {MessageID::MOTD, 223, "MOTD", 0x024D},
    {MessageID::MoveDoor, 233, "MoveDoor", 0x700D},
    {MessageID::NewSpawn, 236, "NewSpawn", 0x1860},
    {MessageID::NewZone, 238, "NewZone", 0x0920},
    {MessageID::PlayGameRequest, 255, "PlayGameRequest", 0x000D},
    {MessageID::PlayGameResponse, 256, "PlayGameResponse", 0x0021},
    {MessageID::ReqClientSpawn, 281, "ReqClientSpawn", 0x0322},
    {MessageID::ReqNewZone, 282, "ReqNewZone", 0x7AC5},
    {MessageID::RequestClientZoneChange, 283, "RequestClientZoneChange", 0x7834},
    {MessageID::SaveOnZoneReq, 294, "SaveOnZoneReq", 0x1540},
    {MessageID::SendCharInfo, 298, "SendCharInfo", 0x4513},
    {MessageID::SendExpZonein, 299, "SendExpZonein", 0x0587},
    {MessageID::SendLoginInfo, 301, "SendLoginInfo", 0x4DD0},
    {MessageID::SendZonepoints, 304, "SendZonepoints", 0x3EBA},
    {MessageID::ServerListRequest, 307, "ServerListRequest", 0x0004},
    {MessageID::ServerListResponse, 308, "ServerListResponse", 0x0018},
    {MessageID::SessionReady, 309, "SessionReady", 0x0001},
    {MessageID::SpawnAppearance, 333, "SpawnAppearance", 0x7C32},
    {MessageID::SpecialMesg, 335, "SpecialMesg", 0x2372},
    {MessageID::Stamina, 338, "Stamina", 0x7A83},
    {MessageID::WearChange, 394, "WearChange", 0x7441},
    {MessageID::WorldClientReady, 399, "WorldClientReady", 0x5E99},
    {MessageID::WorldComplete, 400, "WorldComplete", 0x509D},
    {MessageID::World_Client_CRC1, 404, "World_Client_CRC1", 0x5072},
    {MessageID::World_Client_CRC2, 405, "World_Client_CRC2", 0x5B18},
    {MessageID::ZoneChange, 407, "ZoneChange", 0x5DD8},
    {MessageID::ZoneEntry, 408, "ZoneEntry", 0x7213},
    {MessageID::ZoneServerInfo, 411, "ZoneServerInfo", 0x61B6},
    {MessageID::ZoneSpawns, 412, "ZoneSpawns", 0x2E78},
    {MessageID::ZoneUnavail, 413, "ZoneUnavail", 0x407C},
};

} // namespace

TEST(MessageInfoTest, WireOpcodesAreExactBothWays)
{
    for (const OpcodeCase &c : s_wireOpcodes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<int>(c.id), c.number);
        MessageInfo byID;
        ASSERT_TRUE(byID.findByID(c.id));
        EXPECT_STREQ(byID.name, c.name);
        EXPECT_EQ(byID.code, c.code);
        // A new object for the second lookup keeps the first result from hiding a wrong or missing
        // one.
        MessageInfo byCode;
        ASSERT_TRUE(byCode.findByCode(c.code));
        // This holds for the shared opcode 0x6957 too, because GuildsList is the message of that
        // pair that the opcode leads to.
        EXPECT_EQ(byCode.id, c.id);
        EXPECT_STREQ(byCode.name, c.name);
        EXPECT_EQ(byCode.code, c.code);
    }
}

TEST(MessageInfoTest, SharedOpcodesResolveToTheFirstNamedMessage)
{
    // In each row, found is what the opcode resolves to, and other can be reached by identifier
    // only. The winner does not follow from name order: ShopDelItem sorts before TraderDelItem,
    // yet 0x0DA9 gives TraderDelItem.
    const struct
    {
        unsigned short code;
        MessageID found;
        MessageID other;
    } cases[] = {
        {0x0DA9, MessageID::TraderDelItem, MessageID::ShopDelItem},
        {0x1F21, MessageID::RaidJoin, MessageID::RaidUpdate},
        {0x27B3, MessageID::OpenTributeReply, MessageID::TributeMoney},
        {0x6957, MessageID::GuildsList, MessageID::ZoneGuildList},
        {0x7CFE, MessageID::ReclaimCrystals, MessageID::CrystalReclaim},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        MessageInfo info;
        ASSERT_TRUE(info.findByCode(c.code));
        EXPECT_EQ(info.id, c.found);
        MessageInfo other;
        ASSERT_TRUE(other.findByID(c.other));
        // The hidden message still carries the shared opcode, so it can be sent even though
        // receiving that opcode yields the other one.
        EXPECT_EQ(other.code, c.code);
    }
}

// Apart from the five shared opcodes every message has an opcode of its own,
// so a lookup by opcode leads back to the same message.
TEST(MessageInfoTest, OtherOpcodesAreUniqueAndFoundAgain)
{
    // The five messages that an opcode lookup never returns. A new shared opcode needs an entry
    // here, or the checks in the loop fail.
    const std::set<MessageID> secondOfPair = {MessageID::ShopDelItem, MessageID::RaidUpdate,
                                              MessageID::TributeMoney, MessageID::ZoneGuildList,
                                              MessageID::CrystalReclaim};
    std::set<unsigned short> codes;
    // ID_COUNT is an exclusive bound: the last identifier is one below it.
    for (int i = 1; i < MessageInfo::ID_COUNT; ++i) {
        const MessageID id = static_cast<MessageID>(i);
        SCOPED_TRACE(i);
        MessageInfo info;
        ASSERT_TRUE(info.findByID(id));
        ASSERT_NE(info.name, nullptr);
        EXPECT_EQ(info.id, id);
        MessageInfo back;
        ASSERT_TRUE(back.findByCode(info.code));
        // The opcode of these five must still be found, but it leads to the partner, so comparing
        // the identifier or counting the opcode again would fail.
        if (secondOfPair.count(id) != 0)
            continue;
        EXPECT_EQ(back.id, id);
        // insert reports false for an opcode already in the set, which exposes an unlisted
        // duplicate.
        EXPECT_TRUE(codes.insert(info.code).second);
    }
    // Each listed message adds either its own opcode or one of the five exceptions, so the two
    // sizes together must give the number of messages.
    EXPECT_EQ(static_cast<int>(codes.size() + secondOfPair.size()), MessageInfo::MESSAGE_COUNT);
}

TEST(MessageInfoTest, NamesAreInAscendingByteOrder)
{
    MessageInfo first;
    ASSERT_TRUE(first.findByID(MessageID::AAAction));
    EXPECT_STREQ(first.name, "AAAction");
    // Pins a number late in the list, so an entry added or removed earlier would be noticed.
    EXPECT_EQ(static_cast<int>(MessageID::ZoneUnavail), 413);
    // Starts at 2 because each name is compared with the one before it. strcmp goes by byte value:
    // '_' comes after capital letters, so World_Client_CRC1 at 404 follows WorldComplete at 400. A
    // result strictly below zero also rules out equal names.
    for (int i = 2; i < MessageInfo::ID_COUNT; ++i) {
        MessageInfo previous;
        MessageInfo current;
        // Both lookups must succeed before the comparison, since strcmp must not be given a null
        // name.
        ASSERT_TRUE(previous.findByID(static_cast<MessageID>(i - 1)));
        ASSERT_TRUE(current.findByID(static_cast<MessageID>(i)));
        EXPECT_LT(std::strcmp(previous.name, current.name), 0) << current.name;
    }
}

TEST(MessageInfoTest, LookupEdges)
{
    MessageInfo info;
    ASSERT_TRUE(info.findByCode(0x1900));
    EXPECT_EQ(info.id, MessageID::AppCombined);
    EXPECT_EQ(static_cast<int>(info.id), 24);

    // 0x0017 and 0x0018 are both listed; nothing lies between 0x0018 and 0x0021.
    EXPECT_FALSE(info.findByCode(0x0019));
    // The failed lookup kept the earlier result. 0x0019 is also 0x1900 with its bytes swapped, so
    // an opcode in the wrong byte order does not match AppCombined.
    EXPECT_EQ(info.id, MessageID::AppCombined);

    MessageInfo none;
    EXPECT_EQ(none.name, nullptr);
    EXPECT_EQ(none.id, MessageID::NoMessage);
    EXPECT_EQ(none.code, 0);
    // A value that differs from the default, to show that the next lookup really resets the code.
    none.code = 7;
    // NoMessage counts as a successful lookup but has no name, so a caller that prints the name
    // has to allow for null even after true.
    ASSERT_TRUE(none.findByID(MessageID::NoMessage));
    EXPECT_EQ(none.name, nullptr);
    EXPECT_EQ(none.code, 0);

    MessageInfo kept;
    ASSERT_TRUE(kept.findByID(MessageID::Login));
    // 414 is one past ZoneUnavail. An identifier out of range is refused, and both fields checked
    // below still belong to Login.
    EXPECT_FALSE(kept.findByID(static_cast<MessageID>(414)));
    EXPECT_EQ(kept.id, MessageID::Login);
    EXPECT_EQ(kept.code, 0x0002);
}
