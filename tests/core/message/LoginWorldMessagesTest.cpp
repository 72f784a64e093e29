/*
 * Checks that login, world and text messages match their exact byte layouts. Encoding tests fill a
 * message and compare the bytes from encodeBody, where an empty result means refusal; decoding
 * tests build a body by hand and read it through decodeBody. Numbers are little-endian and
 * packetSize counts two bytes more than the body. Filler bytes of 0xEE stand where the decoder
 * must not care about the content. Several tests decode into the same object again, so a decode
 * has to replace what the last one left.
 */
#include "MessageTestUtil.h"

#include "core/message/Authentication.h"
#include "core/message/ChannelMessageMessage.h"
#include "core/message/ChatMessageMessage.h"
#include "core/message/EnterWorldMessage.h"
#include "core/message/FormattedMessageMessage.h"
#include "core/message/LoginAcceptedMessage.h"
#include "core/message/LoginMessage.h"
#include "core/message/MOTDMessage.h"
#include "core/message/PlayGameRequestMessage.h"
#include "core/message/PlayGameResponseMessage.h"
#include "core/message/SendCharInfoMessage.h"
#include "core/message/SendLoginInfoMessage.h"
#include "core/message/ServerListRequestMessage.h"
#include "core/message/ServerListResponseMessage.h"
#include "core/message/SessionReadyMessage.h"
#include "core/message/ZoneServerInfoMessage.h"

#include <gtest/gtest.h>

namespace {

// Adjacent string literals join before this call, so callers can put each field on its own line.
ByteVector hexBytes(const char *hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    return ByteVector(bytes.begin(), bytes.end());
}

// Joins the parts without padding, so a longer text shifts everything after it, just as in the
// real bodies.
ByteVector concat(std::initializer_list<ByteVector> parts)
{
    ByteVector all;
    for (const ByteVector &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Leaving out the NUL lets a test build a text that is not terminated.
ByteVector textBytes(const char *text, bool withNul = true)
{
    ByteVector bytes(text, text + std::strlen(text));
    if (withNul)
        bytes.push_back(0);
    return bytes;
}

ByteVector le32(unsigned int value)
{
    // Writes through Bytes at offset 0 of a four-byte buffer, so 0x10 becomes 10 00 00 00.
    return Bytes(4).u32(0, value).data;
}

} // namespace

TEST(LoginMessagesTest, FixedRequests)
{
    SessionReadyMessage ready;
    EXPECT_EQ(encodeBody(ready), ByteVector({2, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0}));

    ServerListRequestMessage list;
    EXPECT_EQ(encodeBody(list), ByteVector({4, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    PlayGameRequestMessage play;
    play.sequence = 1;
    play.serverID = 0x01020304;
    // The sequence starts at offset 0 and serverID at offset 10, lowest byte first.
    EXPECT_EQ(encodeBody(play), ByteVector({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1}));

    // One byte less than the ten the request needs, so encode has to refuse.
    ByteVector tooSmall(9, 0);
    BufferStream stream(tooSmall.data(), 9);
    EXPECT_FALSE(list.encode(stream));
}

TEST(LoginMessagesTest, LoginRequestSizeFollowsTheNameLength)
{
    const struct
    {
        // The sizes fit the name with its NUL plus a 20-byte digest with its NUL, rounded up to a
        // multiple of 8, plus 12. Length 2 gives 24 + 12 = 36, while length 3 needs 25, rounded to
        // 32, and gives 44. The other lengths sit on both sides of the next steps.
        int length;
        unsigned int size;
    } cases[] = {{0, 36}, {2, 36}, {3, 44}, {10, 44}, {11, 52}, {18, 52}, {19, 60}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        LoginMessage login;
        login.user = QString(c.length, 'u');
        EXPECT_EQ(Authentication::loginRequestSize(login), c.size);
        EXPECT_EQ(login.packetSize(), c.size);
    }
}

TEST(LoginMessagesTest, LoginRequestCarriesTheDigest)
{
    LoginMessage login;
    login.user = "abc";
    login.password = "secret";
    ASSERT_EQ(login.packetSize(), 44u);
    // The body is 42 bytes: 10 of header, 4 for the name with its NUL, 21 for the digest with its
    // NUL, and 7 zeros to fill up.
    const ByteVector expected = concat({hexBytes("03000000"
                                                 "02000000"
                                                 "0000"),
                                        textBytes("abc"),
                                        hexBytes("e5e9fa1ba31ecd1ae84f75caaa474f3a663f05f4"
                                                 "00"),
                                        ByteVector(7, 0)});
    EXPECT_EQ(encodeBody(login), expected);
}

TEST(LoginMessagesTest, DigestStopsAtItsFirstZeroByte)
{
    LoginMessage login;
    login.user = "abc";
    // Its digest is 77b42fcdc9 00 2d57...
    login.password = "pw1028";
    // The digest is written like a text, so the bytes from its first zero onward are lost. The
    // part used is 10 + 4 + 5 = 19 bytes; the size stays at 42 because it depends on the name
    // alone.
    const ByteVector expected =
        concat({hexBytes("03000000"
                         "02000000"
                         "0000"),
                textBytes("abc"), hexBytes("77b42fcdc9"), ByteVector(42 - 19, 0)});
    EXPECT_EQ(encodeBody(login), expected);
}

TEST(LoginMessagesTest, NameLongerInUtf8ThanInCharactersMayNotFit)
{
    LoginMessage login;
    // Two characters but four UTF-8 bytes. The size counts characters and leaves a body of 34
    // bytes, while header, name and digest need 10 + 5 + 21 = 36, so encoding fails.
    login.user = QString::fromUtf8("\xc3\xa9\xc3\xa9");
    login.password = "secret";
    EXPECT_TRUE(encodeBody(login).empty());
}

TEST(LoginMessagesTest, ChatMessage)
{
    // The raw field names carry their offsets: raw11 starts at byte 11, directly after three
    // single bytes, and the text starts at 15.
    const ByteVector body = concat({hexBytes("01000000"
                                             "02000000"
                                             "03"
                                             "04"
                                             "05"
                                             "06000000"),
                                    textBytes("Welcome")});
    ChatMessageMessage chat;
    ASSERT_TRUE(decodeBody(chat, body));
    EXPECT_EQ(chat.raw0, 1u);
    EXPECT_EQ(chat.raw4, 2u);
    EXPECT_EQ(chat.raw8, 3);
    EXPECT_EQ(chat.raw9, 4);
    EXPECT_EQ(chat.raw10, 5);
    EXPECT_EQ(chat.raw11, 6u);
    EXPECT_EQ(chat.text, "Welcome");

    // The text runs to the end of the body, NUL or not.
    ASSERT_TRUE(decodeBody(chat, ByteVector(body.begin(), body.end() - 3)));
    // The three bytes cut off are the NUL and the letters "me".
    EXPECT_EQ(chat.text, "Welco");

    // Twelve bytes hold just one of raw11's four. The field then becomes 0xFFFFFFFF instead of a
    // partial value, and the old text is cleared, yet decoding still succeeds.
    ASSERT_TRUE(decodeBody(chat, ByteVector(body.begin(), body.begin() + 12)));
    EXPECT_EQ(chat.raw11, 0xFFFFFFFFu);
    EXPECT_TRUE(chat.text.isEmpty());
}

TEST(LoginMessagesTest, LoginAccepted)
{
    // The table's 42 bytes, nothing after the last value.
    Bytes body(42);
    // Fields are packed without alignment, so result follows the 16-bit value directly at 10. The
    // account at 18 is signed, which turns 0xFFFFFFFF into -1.
    body.u32(0, 1).u32(4, 2).u16(8, 3).u32(10, 1).u32(14, 5).u32(18, 0xFFFFFFFF);
    // The key field is 16 bytes, 22 to 37: fifteen characters and the NUL.
    body.text(22, "0123456789ABCDE").u32(38, 9);
    LoginAcceptedMessage accepted;
    ASSERT_TRUE(decodeBody(accepted, body.data));
    EXPECT_EQ(accepted.raw0, 1u);
    EXPECT_EQ(accepted.raw4, 2u);
    EXPECT_EQ(accepted.raw8, 3);
    EXPECT_EQ(accepted.result, 1u);
    EXPECT_EQ(accepted.raw14, 5u);
    // Succeeded by result, refused by account.
    EXPECT_EQ(accepted.account, -1);
    EXPECT_EQ(accepted.key, "0123456789ABCDE");
    EXPECT_EQ(accepted.raw38, 9u);

    // This overwrites the key's NUL. The terminator must lie within the field; zeros further on in
    // the body do not count.
    body.u8(37, 'F');
    EXPECT_FALSE(decodeBody(accepted, body.data));
}

namespace {

// Records have no fixed size, because four of the eight fields are texts. A reader can find the
// next record only by walking through this one.
ByteVector serverRecord(const char *host, unsigned int id, const char *name, int status,
                        unsigned int players)
{
    return concat({textBytes(host), le32(0x10), le32(id), textBytes(name), textBytes("two"),
                   textBytes(""), le32(static_cast<unsigned int>(status)), le32(players)});
}

// The count is given apart from the records, so a test can announce more than it supplies. The
// records start after 20 bytes.
ByteVector serverList(unsigned int count, std::initializer_list<ByteVector> records)
{
    ByteVector body = concat({le32(1), le32(2), le32(3), le32(4), le32(count)});
    for (const ByteVector &record : records)
        body.insert(body.end(), record.begin(), record.end());
    return body;
}

} // namespace

TEST(LoginMessagesTest, ServerListResponse)
{
    const ByteVector first = serverRecord("10.0.0.1", 7, "Alpha", 2, 120);
    const ByteVector second = serverRecord("10.0.0.2", 9, "Beta", 1, 0);
    ServerListResponseMessage list;
    ASSERT_TRUE(decodeBody(list, serverList(2, {first, second})));
    EXPECT_EQ(list.raw12, 4u);
    ASSERT_EQ(list.servers.size(), 2);
    const ServerInfo &alpha = list.servers[0];
    EXPECT_EQ(alpha.host, "10.0.0.1");
    EXPECT_EQ(alpha.flags, 0x10u);
    EXPECT_EQ(alpha.serverID, 7u);
    EXPECT_EQ(alpha.name, "Alpha");
    EXPECT_EQ(alpha.secondText, "two");
    // The empty text still takes one NUL byte. If it were skipped without reading that byte,
    // status and playerCount would be off by one.
    EXPECT_EQ(alpha.thirdText, "");
    EXPECT_EQ(alpha.status, 2);
    EXPECT_EQ(alpha.playerCount, 120u);
    EXPECT_EQ(list.servers[1].name, "Beta");
    EXPECT_EQ(list.servers[1].status, 1);

    // Three announced, two present: refused, the two kept.
    EXPECT_FALSE(decodeBody(list, serverList(3, {first, second})));
    EXPECT_EQ(list.servers.size(), 2);

    // A record cut short inside a text is not kept.
    const ByteVector cut(first.begin(), first.begin() + 18);
    // Host with NUL takes 9 bytes, flags and id 8 more, so 18 bytes end after the first letter of
    // the name.
    EXPECT_FALSE(decodeBody(list, serverList(1, {cut})));
    EXPECT_TRUE(list.servers.isEmpty());

    // A huge count is bounded by the records present.
    EXPECT_FALSE(decodeBody(list, serverList(0xFFFFFFFF, {first})));
    // The complete record is kept even though the decode as a whole fails.
    EXPECT_EQ(list.servers.size(), 1);
}

TEST(LoginMessagesTest, PlayGameResponse)
{
    Bytes body(20);
    // Bytes 4 to 9 and 13 to 15 are filler. The reason sits at the odd offset 11 and has to be
    // read from single bytes.
    body.u32(0, 5).fill(4, 6, 0xEE).u8(10, 1).u16(11, 0x0203).fill(13, 3, 0xEE).u32(16, 42);
    PlayGameResponseMessage response;
    ASSERT_TRUE(decodeBody(response, body.data));
    EXPECT_EQ(response.raw0, 5u);
    EXPECT_EQ(response.allowed, 1);
    EXPECT_EQ(response.reason, 0x0203);
    EXPECT_EQ(response.serverID, 42u);
}

TEST(WorldMessagesTest, SendLoginInfo)
{
    SendLoginInfoMessage info;
    info.number = 7;
    info.key = "KEY123";
    info.zoning = true;
    // The number is sent as decimal text and the key begins right after its NUL: at offset 2 for
    // "7", at 6 for "65535". The zoning flag stays fixed at 188.
    Bytes expected(464);
    expected.text(0, "7").text(2, "KEY123").u8(188, 1);
    EXPECT_EQ(encodeBody(info), expected.data);

    info.number = 65535;
    info.zoning = false;
    Bytes wide(464);
    wide.text(0, "65535").text(6, "KEY123");
    EXPECT_EQ(encodeBody(info), wide.data);

    // A key reaching the zoning flag would overwrite it.
    info.key = QString(182, 'k');
    EXPECT_TRUE(encodeBody(info).empty());
    // With the five-digit number the key starts at 6, so 181 characters put the NUL at 187, the
    // last byte before the flag. One more character would put it on 188.
    info.key = QString(181, 'k');
    EXPECT_FALSE(encodeBody(info).empty());
}

TEST(WorldMessagesTest, EnterWorld)
{
    EnterWorldMessage enter;
    enter.name = "Hero";
    enter.tutorial = 1;
    Bytes expected(72);
    expected.text(0, "Hero").u32(64, 1).u32(68, 0);
    EXPECT_EQ(encodeBody(enter), expected.data);

    // The name field has 64 bytes including the NUL, so 63 characters are the limit and 64 are
    // refused, not cut.
    enter.name = QString(63, 'n');
    EXPECT_FALSE(encodeBody(enter).empty());
    enter.name = QString(64, 'n');
    EXPECT_TRUE(encodeBody(enter).empty());
}

namespace {

// Builds a body with all ten slots filled. The layout is one array per field, not one record per
// slot, so a slot's data is spread over the body at base + slot * width. Most values contain the
// slot number, which exposes a wrong base or stride.
Bytes characterSlots()
{
    Bytes body(1704);
    for (int slot = 0; slot < 10; ++slot) {
        const unsigned int s = static_cast<unsigned int>(slot);
        body.u32(4 * s, 100 + s);
        // Each slot owns nine 32-bit values, 36 bytes. Slot 3, value 8 of the first block lies at
        // 40 + 108 + 32 = 180 and holds 3008.
        for (unsigned int i = 0; i < 9; ++i) {
            body.u32(40 + 36 * s + 4 * i, 1000 * s + i);
            body.u32(420 + 36 * s + 4 * i, 2000 * s + i);
        }
        body.u8(400 + s, 40 + s).u8(410 + s, 41 + s).u32(780 + 4 * s, 780 + s);
        body.u32(832 + 4 * s, 0x1200 + s).u8(872 + s, s % 2).u8(882 + s, 2);
        body.u8(892 + s, 89).u32(912 + 4 * s, 912 + s).u8(952 + s, 95);
        body.u32(964 + 4 * s, 20 + s).u8(1004 + s, 1 + s).u8(1014 + s, 101);
        // A single digit is enough, since slots run from 0 to 9.
        body.text(1024 + 64 * s, QByteArray("Char").append('0' + slot).constData());
        body.u8(1664 + s, 166).u8(1674 + s, 167).u8(1684 + s, 168).u8(1694 + s, 10 + s);
    }
    return body;
}

} // namespace

TEST(WorldMessagesTest, SendCharInfoKeepsTheFilledSlotsInOrder)
{
    Bytes body = characterSlots();
    // Level 0 marks a slot as empty. Slots 2 and 5 drop out and the rest close up, so an index in
    // characters is not the slot number.
    body.u8(1694 + 2, 0).u8(1694 + 5, 0);
    SendCharInfoMessage info;
    ASSERT_TRUE(decodeBody(info, body.data));
    ASSERT_EQ(info.characters.size(), 8);
    const char *names[] = {"Char0", "Char1", "Char3", "Char4", "Char6", "Char7", "Char8", "Char9"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(info.characters[i].name, names[i]);

    // Index 2 is slot 3 because slot 2 was left out, so the values below are those written for s =
    // 3.
    const CharacterInfo &c = info.characters[2];
    EXPECT_EQ(c.race, 103u);
    EXPECT_EQ(c.raw40[0], 3000u);
    EXPECT_EQ(c.raw40[8], 3008u);
    EXPECT_EQ(c.raw400, 43);
    EXPECT_EQ(c.raw410, 44);
    EXPECT_EQ(c.raw420[8], 6008u);
    EXPECT_EQ(c.raw780, 783u);
    // Only the low byte of 0x1203 is kept.
    EXPECT_EQ(c.raw832, 0x03);
    EXPECT_TRUE(c.flag872);
    EXPECT_FALSE(info.characters[0].flag872);
    // The byte holds 2: any non-zero value counts as true, not just 1.
    EXPECT_TRUE(c.flag882);
    EXPECT_EQ(c.raw892, 89);
    EXPECT_EQ(c.raw912, 915u);
    EXPECT_EQ(c.raw952, 95);
    EXPECT_EQ(c.zone, 23u);
    EXPECT_EQ(c.classID, 4u);
    EXPECT_EQ(c.raw1014, 101);
    EXPECT_EQ(c.raw1664, 166u);
    EXPECT_EQ(c.raw1674, 167);
    EXPECT_EQ(c.raw1684, 168);
    EXPECT_EQ(c.level, 13);
}

TEST(WorldMessagesTest, SendCharInfoRefusesANameWithoutNul)
{
    Bytes body = characterSlots();
    // Even in an empty slot.
    body.u8(1694 + 9, 0).fill(1024 + 64 * 9, 64, 'x');
    SendCharInfoMessage info;
    // One unterminated name rejects the whole message, not just its slot.
    EXPECT_FALSE(decodeBody(info, body.data));
}

TEST(WorldMessagesTest, MOTDAndZoneServerInfo)
{
    MOTDMessage motd;
    ASSERT_TRUE(decodeBody(motd, textBytes("Hello")));
    EXPECT_EQ(motd.text, "Hello");
    // Unlike ChatMessage, this text has to end in a NUL.
    EXPECT_FALSE(decodeBody(motd, textBytes("Hello", false)));

    Bytes body(130);
    body.text(0, "192.168.1.20").u16(128, 7000);
    ZoneServerInfoMessage zone;
    ASSERT_TRUE(decodeBody(zone, body.data));
    EXPECT_EQ(zone.host, "192.168.1.20");
    EXPECT_EQ(zone.port, 7000);
    // All 128 bytes of the host field are now digits, so no NUL is left before the port.
    body.fill(0, 128, '1');
    EXPECT_FALSE(decodeBody(zone, body.data));
}

TEST(TextMessagesTest, ChannelMessageBothWays)
{
    ChannelMessageMessage chat;
    chat.sender = "Hero";
    chat.channel = 8;
    chat.skill = 100;
    chat.text = "hi";
    // Text starts at 148 and takes 3 bytes with its NUL, which makes a body of 151, plus 2.
    ASSERT_EQ(chat.packetSize(), 153u);
    Bytes expected(151);
    expected.text(64, "Hero").u32(128, 0).u32(132, 8).u32(144, 100).text(148, "hi");
    EXPECT_EQ(encodeBody(chat), expected.data);

    // Bytes 136 to 143 are written as zero but ignored on receipt, so filler there must not
    // disturb the decode.
    expected.text(0, "You").u32(128, 3).fill(136, 8, 0xEE);
    ChannelMessageMessage received;
    ASSERT_TRUE(decodeBody(received, expected.data));
    EXPECT_EQ(received.target, "You");
    EXPECT_EQ(received.sender, "Hero");
    EXPECT_EQ(received.language, 3u);
    EXPECT_EQ(received.channel, 8u);
    EXPECT_EQ(received.skill, 100u);
    EXPECT_EQ(received.text, "hi");

    // Offset 150 is the text's NUL; once there is a text, it has to be terminated.
    expected.u8(150, '!');
    EXPECT_FALSE(decodeBody(received, expected.data));

    // Bodies that end within the skill or right after it decode without text.
    for (int size : {145, 147, 148}) {
        SCOPED_TRACE(size);
        ByteVector shorter(expected.data.begin(), expected.data.begin() + size);
        ASSERT_TRUE(decodeBody(received, shorter));
        EXPECT_EQ(received.sender, "Hero");
        // The skill occupies 144 to 147. At 145 and 147 bytes it is incomplete and reads as 0; at
        // 148 it is whole.
        EXPECT_EQ(received.skill, size == 148 ? 100u : 0u);
        EXPECT_TRUE(received.text.isEmpty());
    }

    // With its NUL this name needs 65 bytes and the sender field has 64.
    chat.sender = QString(64, 's');
    EXPECT_TRUE(encodeBody(chat).empty());
}

TEST(TextMessagesTest, FormattedMessage)
{
    // The first four bytes are not interpreted. The string id follows at 4, the type at 8 and the
    // arguments from 12 to the end.
    const ByteVector head = concat({le32(0xEEEEEEEE), le32(1234), le32(15)});
    FormattedMessageMessage formatted;
    ASSERT_TRUE(
        decodeBody(formatted, concat({head, textBytes("a"), textBytes("bc"), textBytes("")})));
    EXPECT_EQ(formatted.stringID, 1234u);
    EXPECT_EQ(formatted.messageType, 15u);
    // An empty argument keeps its place, so later arguments would not move up.
    EXPECT_EQ(formatted.arguments, QVector<QString>({"a", "bc", ""}));

    EXPECT_FALSE(decodeBody(formatted, concat({head, textBytes("a"), textBytes("bc", false)})));
}
