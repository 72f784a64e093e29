/*
 * Checks the byte layouts of the zone messages, in both directions for those that are sent as well
 * as received. Decoding tests build a body, pass it through decodeBody and compare the fields;
 * encoding tests compare the result of encodeBody with expected bytes. putPosition and spawnRecord
 * write fixed values that expectPosition and expectSpawn look for, so a change to one side of a
 * pair needs the same change on the other. Several bodies are filled with 0xEE first, so that a
 * read at a wrong offset shows up as a wrong value.
 */
#include "MessageTestUtil.h"

#include "core/message/AnimationMessage.h"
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
#include "core/message/SpawnAppearanceMessage.h"
#include "core/message/SpawnRecord.h"
#include "core/message/SpecialMesgMessage.h"
#include "core/message/StaminaMessage.h"
#include "core/message/WearChangeMessage.h"
#include "core/message/ZoneChangeMessage.h"
#include "core/message/ZoneEntryMessage.h"
#include "core/message/ZoneSpawnsMessage.h"

#include <gtest/gtest.h>

namespace {

// Places the low count bits of value at bit start, in two's complement: bits(-3, 19, 10) is 1021
// << 19. count has to stay below 32, and start + count must not pass 32 or the top bits are lost.
unsigned int bits(int value, int start, int count)
{
    return (static_cast<unsigned int>(value) & ((1u << count) - 1)) << start;
}

// A position block with a value in every field and the unlisted bits set.
void putPosition(Bytes &bytes, size_t offset)
{
    // Heading delta is -128 / 256 = -0.5 and y is 800 / 8 = 100; bits 29 to 31 belong to no field.
    bytes.u32(offset, bits(-128, 0, 10) | bits(800, 10, 19) | bits(-1, 29, 3));
    // Nineteen set bits are -1 once sign-extended, so x is -1 / 8 = -0.125.
    bytes.u32(offset + 4, bits(0x7FFFF, 0, 19) | bits(-3, 19, 10) | bits(-1, 29, 3));
    // z is -80 / 8 = -10 and the x velocity 64 / 64 = 1; these two fields fill the word.
    bytes.u32(offset + 8, bits(-80, 0, 19) | bits(64, 19, 13));
    // The y velocity is -32 / 64 = -0.5. Heading 1024 is half of the 2048 steps in a turn, so 180
    // degrees.
    bytes.u32(offset + 12, bits(-32, 0, 13) | bits(1024, 13, 12) | bits(-1, 25, 7));
    // 4095 is the largest value a signed 13-bit field holds; reading it one bit short would turn
    // it into -1.
    bytes.u32(offset + 16, bits(4095, 0, 13) | bits(-1, 13, 19));
}

void expectPosition(const SpawnState &state)
{
    EXPECT_FLOAT_EQ(state.headingDelta, -0.5f);
    EXPECT_FLOAT_EQ(state.position.y, 100.0f);
    EXPECT_FLOAT_EQ(state.position.x, -0.125f);
    EXPECT_EQ(state.animation, -3);
    EXPECT_FLOAT_EQ(state.position.z, -10.0f);
    EXPECT_FLOAT_EQ(state.velocity.x, 1.0f);
    EXPECT_FLOAT_EQ(state.velocity.y, -0.5f);
    EXPECT_FLOAT_EQ(state.heading, 180.0f);
    EXPECT_FLOAT_EQ(state.velocity.z, 4095.0f / 64.0f);
    // The block carries no update tag; decoding sets it to 0, even over the 9 that
    // PositionBlockTest stores beforehand.
    EXPECT_EQ(state.updateTag, 0);
}

// size must be at least 384, because the last colour ends at byte 383 and Bytes throws on offsets
// past its end. The default adds the one byte that a record may lack.
Bytes spawnRecord(const char *name, unsigned int spawnID, size_t size = 385)
{
    Bytes record(size);
    record.fill(0, size, 0xEE);
    // Clearing the 64 name bytes first leaves the NUL that the decoder demands. 0xFFFE is -2 as a
    // signed 16-bit value.
    record.u8(1, 0x11).fill(7, 64, 0).text(7, name).u16(71, 0xFFFE).f32(75, 2.5f).u8(83, 1);
    putPosition(record, 94);
    record.u8(151, 0x51);
    for (unsigned int i = 0; i < 9; ++i) {
        record.u32(197 + 4 * i, 10 + i);
        record.u32(348 + 4 * i, 0xFF000000 + i);
    }
    record.f32(233, 1.25f).u32(284, 128).f32(324, 0.75f).u8(331, 3).u8(334, 1).u8(335, 5);
    record.u32(340, spawnID);
    return record;
}

void expectSpawn(const SpawnInfo &spawn, const char *name, unsigned int spawnID)
{
    EXPECT_EQ(spawn.name, name);
    EXPECT_EQ(spawn.spawnID, spawnID);
    EXPECT_EQ(spawn.raw1, 0x11);
    EXPECT_EQ(spawn.raw71, -2);
    EXPECT_FLOAT_EQ(spawn.size, 2.5f);
    EXPECT_EQ(spawn.spawnType, 1u);
    expectPosition(spawn.state);
    EXPECT_EQ(spawn.raw151, 0x51);
    EXPECT_EQ(spawn.equipment[0], 10u);
    EXPECT_EQ(spawn.equipment[8], 18u);
    EXPECT_FLOAT_EQ(spawn.runSpeed, 1.25f);
    EXPECT_EQ(spawn.race, 128u);
    EXPECT_FLOAT_EQ(spawn.walkSpeed, 0.75f);
    EXPECT_EQ(spawn.raw331, 3u);
    EXPECT_EQ(spawn.gender, 1u);
    EXPECT_EQ(spawn.raw335, 5u);
    EXPECT_EQ(spawn.equipmentColors[0], 0xFF000000u);
    EXPECT_EQ(spawn.equipmentColors[8], 0xFF000008u);
}

ByteVector concat(const ByteVector &a, const ByteVector &b)
{
    ByteVector all(a);
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

} // namespace

TEST(PositionBlockTest, FieldsAreSignExtendedAndScaled)
{
    Bytes block(20);
    putPosition(block, 0);
    SpawnState state;
    // Not part of the block, so decoding must leave actorData as it was.
    state.actorData = vec3(1, 2, 3);
    state.updateTag = 9;
    BufferStream stream(block.data.data(), 20);
    ASSERT_TRUE(SpawnRecord::decodePosition(stream, state));
    expectPosition(state);
    EXPECT_FLOAT_EQ(state.actorData.y, 2.0f);
    EXPECT_EQ(stream.offset(), 20u);

    SpawnState untouched;
    // One byte short: the block is refused without consuming anything, and the heading keeps its
    // default.
    BufferStream shortStream(block.data.data(), 19);
    EXPECT_FALSE(SpawnRecord::decodePosition(shortStream, untouched));
    EXPECT_FLOAT_EQ(untouched.heading, 0.0f);
    EXPECT_EQ(shortStream.offset(), 0u);
}

TEST(SpawnRecordTest, NewSpawnReadsEveryField)
{
    NewSpawnMessage message;
    message.spawn.state.actorData = vec3(4, 5, 6);
    ASSERT_TRUE(decodeBody(message, spawnRecord("Guard", 77).data));
    expectSpawn(message.spawn, "Guard", 77);
    EXPECT_FLOAT_EQ(message.spawn.state.actorData.z, 6.0f);
}

TEST(SpawnRecordTest, LastByteMayBeMissing)
{
    for (size_t size : {size_t(384), size_t(385)}) {
        SCOPED_TRACE(size);
        Bytes record = spawnRecord("Guard", 77, size);
        BufferStream stream(record.data.data(), static_cast<unsigned int>(size));
        SpawnInfo spawn;
        ASSERT_TRUE(SpawnRecord::decode(stream, spawn));
        expectSpawn(spawn, "Guard", 77);
        // The optional byte is consumed when it is there; otherwise the next record in a
        // ZoneSpawns body would start one byte early.
        EXPECT_EQ(stream.offset(), size);
    }
}

TEST(SpawnRecordTest, NameWithoutNulRefusesTheRecord)
{
    Bytes record = spawnRecord("Guard", 77);
    // The name fills all 64 bytes and has no end. The refusal leaves name and identifier at their
    // defaults, not half filled.
    record.fill(7, 64, 'g');
    ZoneEntryMessage entry;
    EXPECT_FALSE(decodeBody(entry, record.data));
    EXPECT_TRUE(entry.spawn.name.isEmpty());
    EXPECT_EQ(entry.spawn.spawnID, 0u);
}

TEST(SpawnRecordTest, ZoneSpawnsReadsRecordsToTheEnd)
{
    const ByteVector first = spawnRecord("One", 1).data;
    ZoneSpawnsMessage spawns;
    // Only the last record may drop its final byte: one in the middle would take the first byte of
    // its successor instead. Here 385 + 384 bytes give two records.
    ASSERT_TRUE(decodeBody(spawns, concat(first, spawnRecord("Two", 2, 384).data)));
    ASSERT_EQ(spawns.spawns.size(), 2);
    expectSpawn(spawns.spawns[0], "One", 1);
    expectSpawn(spawns.spawns[1], "Two", 2);

    const ByteVector two = concat(first, spawnRecord("Two", 2).data);
    // Ten spare bytes are too few for a third record, so the body is refused. The list holds two
    // entries and not four: a second decode does not add to the first.
    EXPECT_FALSE(decodeBody(spawns, concat(two, ByteVector(10, 0))));
    ASSERT_EQ(spawns.spawns.size(), 2);
    EXPECT_EQ(spawns.spawns[1].name, "Two");
}

TEST(ZoneEntryTest, BothWays)
{
    ZoneEntryMessage entry;
    entry.name = "Hero";
    // The sent form is four bytes and a 64-byte name, while the received form is a whole spawn
    // record.
    Bytes expected(68);
    expected.text(4, "Hero");
    EXPECT_EQ(encodeBody(entry), expected.data);
    // 64 characters leave no room for the NUL; encodeBody reports the failure as an empty vector.
    entry.name = QString(64, 'h');
    EXPECT_TRUE(encodeBody(entry).empty());

    ZoneEntryMessage received;
    ASSERT_TRUE(decodeBody(received, spawnRecord("Hero", 5).data));
    expectSpawn(received.spawn, "Hero", 5);
}

TEST(NewZoneTest, ReadsTheZoneDescription)
{
    Bytes body(704);
    body.fill(0, 704, 0xEE);
    body.fill(0, 374, 0).text(0, "Hero").text(64, "harbour").text(96, "Harbour Town");
    // Each colour component comes from the low byte of its group: 0xFF / 255 = 1 and 0x80 / 255 =
    // 0.502. The bytes above it are set to show that they have no effect.
    body.u8(374, 2).u32(375, 0x123456FF).u32(379, 0xABCDEF80).u32(383, 0x00000000);
    body.f32(388, 10.0f).f32(404, 500.0f).f32(420, 4.5f).u8(424, 6).u8(474, 1);
    // y comes before x in the body: 20 at 492 is safePosition.y and 10 at 496 is safePosition.x.
    body.f32(488, 7.5f).f32(492, 20.0f).f32(496, 10.0f).f32(500, -5.0f).f32(504, 8.5f);
    body.f32(508, -300.0f).f32(512, 2.0f).f32(516, 900.0f).fill(604, 68, 0);
    body.u16(684, 1).u16(686, 3).f32(700, 0.25f);

    NewZoneMessage message;
    message.zone.reserved = 4;
    ASSERT_TRUE(decodeBody(message, body.data));
    const ZoneInfo &zone = message.zone;
    EXPECT_EQ(message.name, "Hero");
    EXPECT_EQ(zone.shortName, "harbour");
    EXPECT_EQ(zone.longName, "Harbour Town");
    EXPECT_EQ(zone.zoneType, 2u);
    EXPECT_FLOAT_EQ(zone.fogColor.x, 1.0f);
    EXPECT_NEAR(zone.fogColor.y, 0.502f, 0.0005f);
    EXPECT_FLOAT_EQ(zone.fogColor.z, 0.0f);
    EXPECT_FLOAT_EQ(zone.fogColor.w, 1.0f);
    EXPECT_FLOAT_EQ(zone.fogStart, 10.0f);
    EXPECT_FLOAT_EQ(zone.fogEnd, 500.0f);
    EXPECT_FLOAT_EQ(message.raw420, 4.5f);
    EXPECT_EQ(message.raw424, 6);
    EXPECT_EQ(zone.skyType, 1u);
    EXPECT_FLOAT_EQ(message.raw488, 7.5f);
    EXPECT_FLOAT_EQ(zone.safePosition.x, 10.0f);
    EXPECT_FLOAT_EQ(zone.safePosition.y, 20.0f);
    EXPECT_FLOAT_EQ(zone.safePosition.z, -5.0f);
    EXPECT_FLOAT_EQ(message.raw504, 8.5f);
    EXPECT_FLOAT_EQ(zone.minimumZ, -300.0f);
    EXPECT_FLOAT_EQ(zone.clipNear, 2.0f);
    EXPECT_FLOAT_EQ(zone.clipFar, 900.0f);
    EXPECT_EQ(zone.zoneID, 1);
    EXPECT_EQ(message.instance, 3);
    EXPECT_FLOAT_EQ(zone.fogDensity, 0.25f);
    EXPECT_EQ(zone.reserved, 4);

    // Without the density's bytes it keeps the short-read value.
    ASSERT_TRUE(decodeBody(message, ByteVector(body.data.begin(), body.data.begin() + 700)));
    // The message is reused, so this 0 replaces the 0.25 of the first decode.
    EXPECT_FLOAT_EQ(message.zone.fogDensity, 0.0f);

    // This range needs a NUL too, although no field read from it is compared here; without one the
    // whole body is refused.
    body.fill(604, 68, 'x');
    EXPECT_FALSE(decodeBody(message, body.data));
}

TEST(ClientUpdateTest, SentLayout)
{
    ClientUpdateMessage update;
    update.spawnID = 0x1234;
    update.state.updateTag = 7;
    update.state.position = vec3(1, 2, 3);
    update.state.velocity = vec3(4, 5, 6);
    update.state.headingDelta = 90.0f;
    update.state.heading = -90.0f;
    update.state.animation = -3;
    // The sent body has 36 bytes in an order of its own: x stands at 4, apart from y and z at 24
    // and 28, and the velocity runs z, y, x. The received body is the packed one of 22 bytes.
    Bytes expected(36);
    expected.u16(0, 0x1234).u16(2, 7).f32(4, 1).f32(8, 6).f32(12, 5).f32(16, 4);
    // Delta 90 degrees is 90 * 64 / 360 = 16, placed above the 10 animation bits. Heading -90
    // becomes 270, and 270 * 2048 / 360 = 1536.
    expected.u32(20, bits(-3, 0, 10) | bits(16, 10, 10)).f32(24, 2).f32(28, 3).u32(32, 1536);
    EXPECT_EQ(encodeBody(update), expected.data);
}

TEST(ClientUpdateTest, HeadingsWrapIntoOneTurn)
{
    const struct
    {
        float degrees;
        unsigned int heading;
        // Both values drop whole turns and then the fraction: 450 counts as 90, and 359.9 gives
        // 2047.4 and 63.98, cut to 2047 and 63. The delta keeps its sign, so -90 is -16, while the
        // heading is moved into 0 to 2047: -720.5 is 359.5 degrees, or 2045.
        int delta;
    } cases[] = {{-90.0f, 1536, -16}, {360.0f, 0, 0},    {90.0f, 512, 16},   {180.0f, 1024, 32},
                 {0.0f, 0, 0},        {450.0f, 512, 16}, {359.9f, 2047, 63}, {-720.5f, 2045, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.degrees);
        ClientUpdateMessage update;
        update.state.heading = c.degrees;
        update.state.headingDelta = c.degrees;
        const ByteVector body = encodeBody(update);
        // A failed encode returns an empty vector, so the size is asserted before readLE32 looks
        // into the bytes.
        ASSERT_EQ(body.size(), 36u);
        EXPECT_EQ(BufferStream::readLE32(body.data(), 32), c.heading);
        EXPECT_EQ(BufferStream::readLE32(body.data(), 20), bits(c.delta, 10, 10));
    }
}

TEST(ClientUpdateTest, ReceivedLayout)
{
    Bytes body(22);
    body.u16(0, 0x0102);
    putPosition(body, 2);
    ClientUpdateMessage update;
    ASSERT_TRUE(decodeBody(update, body.data));
    EXPECT_EQ(update.spawnID, 0x0102);
    expectPosition(update.state);
}

TEST(ZoneChangeTest, BothWays)
{
    ZoneChangeMessage change;
    change.name = "Hero";
    change.zoneID = 2;
    change.instance = 1;
    change.x = 1.5f;
    change.y = -2.0f;
    change.z = 3.0f;
    // status is not sent: the expected bytes 80 to 87 stay zero despite the -1.
    change.status = -1;
    Bytes expected(88);
    expected.text(0, "Hero").u16(64, 2).u16(66, 1).f32(68, 1.5f).f32(72, -2.0f).f32(76, 3.0f);
    EXPECT_EQ(encodeBody(change), expected.data);

    // 63 characters and the NUL fill the 64-byte field exactly; one more is refused.
    change.name = QString(63, 'n');
    EXPECT_FALSE(encodeBody(change).empty());
    change.name = QString(64, 'n');
    EXPECT_TRUE(encodeBody(change).empty());

    expected.u32(80, 9).u32(84, 0xFFFFFFFE);
    ZoneChangeMessage received;
    ASSERT_TRUE(decodeBody(received, expected.data));
    EXPECT_EQ(received.name, "Hero");
    EXPECT_EQ(received.zoneID, 2);
    EXPECT_EQ(received.instance, 1);
    EXPECT_FLOAT_EQ(received.x, 1.5f);
    EXPECT_FLOAT_EQ(received.y, -2.0f);
    EXPECT_FLOAT_EQ(received.z, 3.0f);
    EXPECT_EQ(received.raw80, 9u);
    EXPECT_EQ(received.status, -2);
}

TEST(SpawnAppearanceTest, BothWays)
{
    const ByteVector body = {0x34, 0x12, 0x0E, 0x00, 0x04, 0x03, 0x02, 0x01};
    SpawnAppearanceMessage appearance;
    ASSERT_TRUE(decodeBody(appearance, body));
    EXPECT_EQ(appearance.spawnID, 0x1234);
    EXPECT_EQ(appearance.type, 14);
    EXPECT_EQ(appearance.parameter, 0x01020304u);
    EXPECT_EQ(encodeBody(appearance), body);
}

TEST(SmallZoneMessagesTest, Decode)
{
    DeleteSpawnMessage deleted;
    ASSERT_TRUE(decodeBody(deleted, {0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(deleted.spawnID, 0x01020304u);

    AnimationMessage animation;
    ASSERT_TRUE(decodeBody(animation, {0x22, 0x11, 0x05, 0x09}));
    EXPECT_EQ(animation.spawnID, 0x1122);
    EXPECT_EQ(animation.animation, 5);
    EXPECT_EQ(animation.value, 9);

    Bytes death(32);
    death.u32(0, 10).u32(4, 11).u32(8, 1).u32(12, 2).u32(16, 3).u32(20, 4).u32(24, 250);
    DeathMessage died;
    ASSERT_TRUE(decodeBody(died, death.data));
    EXPECT_EQ(died.spawnID, 10u);
    EXPECT_EQ(died.killerID, 11u);
    EXPECT_EQ(died.raw8, 1u);
    EXPECT_EQ(died.raw20, 4u);
    EXPECT_EQ(died.damage, 250u);

    Bytes damage(23);
    // Bytes 11 to 14 and 19 to 22 keep 0xEE, so an amount or raw15 read at a later offset would
    // pick them up.
    damage.fill(0, 23, 0xEE).u16(0, 10).u16(2, 11).u8(4, 3).u16(5, 0x0506).u32(7, 99);
    damage.u32(15, 0x0F);
    DamageMessage hit;
    ASSERT_TRUE(decodeBody(hit, damage.data));
    EXPECT_EQ(hit.targetID, 10);
    EXPECT_EQ(hit.sourceID, 11);
    EXPECT_EQ(hit.damageType, 3);
    EXPECT_EQ(hit.raw5, 0x0506);
    EXPECT_EQ(hit.amount, 99u);
    EXPECT_EQ(hit.raw15, 0x0Fu);

    HPUpdateMessage hp;
    ASSERT_TRUE(decodeBody(hp, Bytes(10).u32(0, 40).u32(4, 100).u16(8, 12).data));
    EXPECT_EQ(hp.currentHP, 40u);
    EXPECT_EQ(hp.maximumHP, 100u);
    EXPECT_EQ(hp.spawnID, 12);

    StaminaMessage stamina;
    ASSERT_TRUE(decodeBody(stamina, Bytes(8).u32(0, 6000).u32(4, 5000).data));
    EXPECT_EQ(stamina.raw0, 6000u);
    EXPECT_EQ(stamina.raw4, 5000u);

    WearChangeMessage wear;
    ASSERT_TRUE(decodeBody(wear, Bytes(9).u16(0, 7).u16(2, 13).u32(4, 0xFF102030).u8(8, 4).data));
    EXPECT_EQ(wear.spawnID, 7);
    EXPECT_EQ(wear.material, 13);
    EXPECT_EQ(wear.color, 0xFF102030u);
    EXPECT_EQ(wear.slot, 4);

    MoveDoorMessage door;
    ASSERT_TRUE(decodeBody(door, {0x21, 0x02}));
    EXPECT_EQ(door.doorID, 0x21);
    EXPECT_EQ(door.action, 2);
}

TEST(GroundSpawnTest, ReadsTheObject)
{
    Bytes body(92);
    body.fill(0, 92, 0xEE).u32(12, 500).u16(16, 0xFFFF).u16(18, 3).f32(28, 90.0f);
    // The position is stored z, y, x, the reverse of its members.
    body.f32(32, 3.0f).f32(36, 2.0f).f32(40, 1.0f).fill(44, 32, 0).text(44, "OBJ_BARREL");
    body.u32(80, 44).u32(88, 88);
    GroundSpawnMessage ground;
    ASSERT_TRUE(decodeBody(ground, body.data));
    EXPECT_EQ(ground.object.id, 500u);
    EXPECT_EQ(ground.object.value28, -1);
    EXPECT_EQ(ground.object.value30, 3);
    EXPECT_FLOAT_EQ(ground.object.heading, 90.0f);
    EXPECT_FLOAT_EQ(ground.object.position.x, 1.0f);
    EXPECT_FLOAT_EQ(ground.object.position.y, 2.0f);
    EXPECT_FLOAT_EQ(ground.object.position.z, 3.0f);
    EXPECT_EQ(ground.object.name, "OBJ_BARREL");
    EXPECT_EQ(ground.object.value4, 44u);
    EXPECT_EQ(ground.raw88, 88u);

    body.fill(44, 32, 'x');
    EXPECT_FALSE(decodeBody(ground, body.data));
}

TEST(SpecialMesgTest, TwoTextsAroundAGap)
{
    // 11 header bytes, the first text with its NUL, a gap of 12 and the second text with its NUL
    // make 33. The second text has no fixed offset: the first ends at 16, so it starts at 17 + 12
    // = 29.
    Bytes body(3 + 8 + 6 + 12 + 4);
    body.u8(0, 1).u8(1, 2).u8(2, 3).u32(3, 15).u32(7, 42).text(11, "Hail!").fill(17, 12, 0xEE);
    body.text(29, "Bob");
    SpecialMesgMessage special;
    ASSERT_TRUE(decodeBody(special, body.data));
    EXPECT_EQ(special.raw0[2], 3);
    EXPECT_EQ(special.messageType, 15u);
    EXPECT_EQ(special.targetID, 42u);
    EXPECT_EQ(special.text, "Hail!");
    EXPECT_EQ(special.secondText, "Bob");

    body.u8(32, '!');
    EXPECT_FALSE(decodeBody(special, body.data));
    // A first text that runs into the gap leaves no room for it.
    Bytes gapless(25);
    // The text takes bytes 11 to 23 and its NUL byte 24, the last one, so nothing is left for the
    // gap.
    gapless.fill(11, 13, 'a');
    EXPECT_FALSE(decodeBody(special, gapless.data));
}

TEST(SendZonepointsTest, FewerPointsThanAnnouncedAreAccepted)
{
    // Five points are announced and three of 24 bytes are present; the 10 bytes left over are too
    // few for a fourth and are ignored.
    Bytes body(4 + 3 * 24 + 10);
    body.u32(0, 5);
    for (unsigned int i = 0; i < 3; ++i) {
        const size_t at = 4 + 24 * i;
        body.u32(at, 100 + i).f32(at + 4, 1.0f * i).f32(at + 8, 2.0f).f32(at + 12, -3.0f);
        body.f32(at + 16, 999.0f).u16(at + 20, 20 + i).u16(at + 22, 1);
    }
    SendZonepointsMessage points;
    ASSERT_TRUE(decodeBody(points, body.data));
    ASSERT_EQ(points.points.size(), 3);
    const ZonePoint &last = points.points[2];
    EXPECT_EQ(last.pointID, 102u);
    EXPECT_FLOAT_EQ(last.x, 2.0f);
    EXPECT_FLOAT_EQ(last.y, 2.0f);
    EXPECT_FLOAT_EQ(last.z, -3.0f);
    EXPECT_FLOAT_EQ(last.extraValue, 999.0f);
    EXPECT_EQ(last.zoneID, 22);
    EXPECT_EQ(last.instance, 1);

    // The count is also an upper limit: of the three points present two are taken, and they
    // replace the earlier list.
    body.u32(0, 2);
    ASSERT_TRUE(decodeBody(points, body.data));
    EXPECT_EQ(points.points.size(), 2);
}

TEST(RequestClientZoneChangeTest, ShortBodyKeepsTheLastValueAtItsSentinel)
{
    Bytes body(24);
    body.u16(0, 9).u16(2, 2).f32(4, 1.0f).f32(8, 2.0f).f32(12, 3.0f).f32(16, 45.0f).u32(20, 6);
    RequestClientZoneChangeMessage request;
    ASSERT_TRUE(decodeBody(request, body.data));
    EXPECT_EQ(request.zoneID, 9);
    EXPECT_EQ(request.instance, 2);
    EXPECT_FLOAT_EQ(request.x, 1.0f);
    EXPECT_FLOAT_EQ(request.y, 2.0f);
    EXPECT_FLOAT_EQ(request.z, 3.0f);
    EXPECT_FLOAT_EQ(request.heading, 45.0f);
    EXPECT_EQ(request.raw20, 6u);

    // Cut just before raw20. The message is reused, so decoding has to reset the 6 from the first
    // body.
    ASSERT_TRUE(decodeBody(request, ByteVector(body.data.begin(), body.data.begin() + 20)));
    EXPECT_EQ(request.raw20, 0xFFFFFFFFu);
}
