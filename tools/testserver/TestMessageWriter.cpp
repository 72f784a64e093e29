/*
 * Lays out server messages at fixed byte offsets. A builder starts a TestPayload with its opcode
 * and body size, fills in the known fields and returns the bytes with the opcode in front; offsets
 * count from the start of the body, and bytes that no call writes stay zero. Spawns pass through
 * positionBlock and spawnRecord, which return bare bytes so that the entry, spawn and update
 * messages can embed them. The functions keep no state between calls, so their order does not
 * matter, but the offsets and the order of appended fields are the wire format itself.
 */
#include "tools/testserver/TestMessageWriter.h"

#include "tools/testserver/TestOpcode.h"
#include "tools/testserver/TestPayload.h"

#include "core/catalogue/ZoneInfo.h"

#include <QtMath>

#include <cmath>

namespace {

// Two's complement of value in a field of width bits.
quint32 field(int value, int bits)
{
    // A value outside the field wraps silently instead of spilling into its neighbour: -8 in 19
    // bits becomes 0x7FFF8, and 4096 in 13 bits reads back as -4096. The width must stay below 32,
    // since a full-width shift is undefined.
    return static_cast<quint32>(value) & ((1u << bits) - 1u);
}

int fixed(float value, float scale)
{
    // Rounds to the nearest step, where a plain cast would pull values toward zero: -1.07 at scale
    // 8 is -8.56 and becomes -9, not -8.
    return static_cast<int>(std::lround(value * scale));
}

quint32 colourByte(float component)
{
    // Clamped after rounding, so 0.5 gives 128 and 1.2, which would be 306, gives 255. The bounds
    // are long because qBound needs one type and lround returns long.
    return static_cast<quint32>(qBound(0L, std::lround(component * 255.0f), 255L));
}

} // namespace

QByteArray TestMessageWriter::empty(quint16 opcode)
{
    return TestPayload(opcode, 0).bytes();
}

QByteArray TestMessageWriter::chatPrompt(const QString &text)
{
    // The text is appended behind 15 zero bytes, so it starts at body offset 15.
    TestPayload payload(eOpChatMessage, 15);
    payload.appendText(text);
    return payload.bytes();
}

QByteArray TestMessageWriter::loginAccepted(bool accepted, unsigned int account, const QString &key)
{
    // The table of the answer and two zero bytes, which every reader takes.
    TestPayload payload(eOpLoginAccepted, 44);
    payload.setU32(10, accepted ? 1 : 0);
    payload.setU32(18, accepted ? account : 0xffffffffu);
    // The key field covers bytes 22 to 37, so a longer key is cut to 15 characters and its NUL.
    if (accepted)
        payload.setText(22, key, 16);
    return payload.bytes();
}

QByteArray TestMessageWriter::serverList(const QVector<TestWorld> &worlds, const QString &host)
{
    // The texts vary in length, so records after the count have no fixed offsets and the order of
    // the append calls decides the layout. Every world is listed with the same host.
    TestPayload payload(eOpServerListResponse, 16);
    payload.appendU32(static_cast<quint32>(worlds.size()));
    for (const TestWorld &world : worlds) {
        payload.appendText(host);
        payload.appendU32(0);
        payload.appendU32(world.serverID);
        payload.appendText(world.name);
        payload.appendText(QString());
        payload.appendText(QString());
        payload.appendU32(static_cast<quint32>(world.status));
        payload.appendU32(world.playerCount);
    }
    return payload.bytes();
}

QByteArray TestMessageWriter::playGameResponse(bool allowed, quint16 reason, unsigned int serverID)
{
    TestPayload payload(eOpPlayGameResponse, 20);
    payload.setU8(10, allowed ? 1 : 0);
    // The fields are packed: the reason follows the one-byte flag directly at an odd offset, and
    // bytes 13 to 15 stay zero.
    payload.setU16(11, reason);
    payload.setU32(16, serverID);
    return payload.bytes();
}

QByteArray TestMessageWriter::characterList(const QVector<TestCharacter> &characters)
{
    TestPayload payload(eOpSendCharInfo, 1704);
    // The body holds one array per attribute, not one record per character. Slot 2 has its race at
    // 8, zone at 972, class at 1006, name at 1152 and level at 1696. Unused slots stay zero and
    // the body size does not change with the count.
    for (int slot = 0; slot < qMin(characters.size(), CHARACTER_SLOTS); ++slot) {
        const TestCharacter &character = characters[slot];
        payload.setU32(0 + 4 * slot, character.race);
        payload.setU32(964 + 4 * slot, character.zoneID);
        payload.setU8(1004 + slot, static_cast<quint8>(character.classID));
        payload.setText(1024 + 64 * slot, character.name, 64);
        payload.setU8(1694 + slot, character.level);
    }
    return payload.bytes();
}

QByteArray TestMessageWriter::zoneServerInfo(const QString &host, quint16 port)
{
    TestPayload payload(eOpZoneServerInfo, 130);
    payload.setText(0, host, 128);
    payload.setU16(128, port);
    return payload.bytes();
}

QByteArray TestMessageWriter::positionBlock(const TestSpawn &spawn)
{
    // fmod keeps the sign of its input, so -90 stays -90 and needs a full turn added to become
    // 270. The scaling below relies on a heading that is not negative.
    float heading = std::fmod(spawn.heading, 360.0f);
    if (heading < 0.0f)
        heading += 360.0f;
    // The first field of each word sits in its low bits, and y comes a word before x. Coordinates
    // count eighths, which 19 bits hold from -32768 to just under 32768; velocities count 64ths,
    // from -64 to just under 64. A full turn is 2048 steps, so 90 degrees becomes 512, and a
    // heading just under 360 may round to 2048, which 12 bits still hold.
    const quint32 words[5] = {
        field(fixed(spawn.headingDelta, 256.0f), 10) | (field(fixed(spawn.y, 8.0f), 19) << 10),
        field(fixed(spawn.x, 8.0f), 19) | (field(spawn.animation, 10) << 19),
        field(fixed(spawn.z, 8.0f), 19) | (field(fixed(spawn.velocityX, 64.0f), 13) << 19),
        field(fixed(spawn.velocityY, 64.0f), 13) |
            (field(fixed(heading / 360.0f, 2048.0f), 12) << 13),
        field(fixed(spawn.velocityZ, 64.0f), 13)};
    // Starts with an empty body that grows with each word to POSITION_SIZE bytes.
    TestPayload block(0, 0);
    for (int i = 0; i < 5; ++i)
        block.setU32(4 * i, words[i]);
    // Drops the placeholder opcode, so the block can be set into any message.
    return block.bytes().mid(2);
}

QByteArray TestMessageWriter::spawnRecord(const TestSpawn &spawn)
{
    // The size is fixed, so records can be joined without separators. The position block fills
    // bytes 94 to 113, and the nine equipment words end at 232, right before the run speed;
    // changing the slot count would overwrite it.
    TestPayload record(0, SPAWN_RECORD_SIZE);
    record.setText(7, spawn.name, 64);
    record.setFloat(75, spawn.size);
    record.setU8(83, spawn.spawnType);
    record.setBytes(94, positionBlock(spawn));
    for (int slot = 0; slot < 9; ++slot) {
        record.setU32(197 + 4 * slot, spawn.equipment[slot]);
        record.setU32(348 + 4 * slot, spawn.equipmentColors[slot]);
    }
    record.setFloat(233, spawn.runSpeed);
    record.setU32(284, spawn.race);
    record.setFloat(324, spawn.walkSpeed);
    record.setU8(334, spawn.gender);
    record.setU32(340, spawn.spawnID);
    return record.bytes().mid(2);
}

QByteArray TestMessageWriter::zoneEntry(const TestSpawn &player)
{
    TestPayload payload(eOpZoneEntry, 0);
    payload.appendBytes(spawnRecord(player));
    return payload.bytes();
}

QByteArray TestMessageWriter::zoneSpawns(const QVector<TestSpawn> &spawns)
{
    // No count is sent: it follows from the body size, so three spawns make 1155 bytes and an
    // empty list leaves only the opcode.
    TestPayload payload(eOpZoneSpawns, 0);
    for (const TestSpawn &spawn : spawns)
        payload.appendBytes(spawnRecord(spawn));
    return payload.bytes();
}

QByteArray TestMessageWriter::newZone(const QString &characterName, const ZoneInfo &zone)
{
    TestPayload payload(eOpNewZone, NEW_ZONE_SIZE);
    payload.setText(0, characterName, 64);
    payload.setText(64, zone.shortName, 32);
    payload.setText(96, zone.longName, 278);
    payload.setU8(374, static_cast<quint8>(zone.zoneType));
    // Each component takes a whole 32-bit word although its value stays within 0 to 255. The words
    // start at an odd offset because the zone type before them is a single byte.
    payload.setU32(375, colourByte(zone.fogColor.x));
    payload.setU32(379, colourByte(zone.fogColor.y));
    payload.setU32(383, colourByte(zone.fogColor.z));
    // One fog range is repeated in all four entries. The starts end at byte 403 and the ends begin
    // at 404, so a fifth entry would overlap.
    for (int i = 0; i < 4; ++i) {
        payload.setFloat(388 + 4 * i, zone.fogStart);
        payload.setFloat(404 + 4 * i, zone.fogEnd);
    }
    payload.setU8(474, static_cast<quint8>(zone.skyType));
    // The safe position goes out with y before x, unlike the x-first order in zonePoints and
    // requestClientZoneChange.
    payload.setFloat(492, zone.safePosition.y);
    payload.setFloat(496, zone.safePosition.x);
    payload.setFloat(500, zone.safePosition.z);
    payload.setFloat(508, zone.minimumZ);
    payload.setFloat(512, zone.clipNear);
    payload.setFloat(516, zone.clipFar);
    payload.setU16(684, zone.zoneID);
    payload.setFloat(700, zone.fogDensity);
    return payload.bytes();
}

QByteArray TestMessageWriter::clientUpdate(const TestSpawn &spawn)
{
    TestPayload payload(eOpClientUpdate, 2);
    // Only the low 16 bits of the number are sent, while a spawn record carries all 32, so a spawn
    // numbered 65537 would be updated as 1.
    payload.setU16(0, static_cast<quint16>(spawn.spawnID));
    payload.appendBytes(positionBlock(spawn));
    return payload.bytes();
}

QByteArray TestMessageWriter::channelMessage(const QString &target, const QString &sender,
                                             unsigned int language, unsigned int channel,
                                             unsigned int skill, const QString &text)
{
    TestPayload payload(eOpChannelMessage, 148);
    payload.setText(0, target, 64);
    payload.setText(64, sender, 64);
    payload.setU32(128, language);
    payload.setU32(132, channel);
    payload.setU32(144, skill);
    payload.appendText(text);
    return payload.bytes();
}

QByteArray TestMessageWriter::newSpawn(const TestSpawn &spawn)
{
    TestPayload payload(eOpNewSpawn, 0);
    payload.appendBytes(spawnRecord(spawn));
    return payload.bytes();
}

QByteArray TestMessageWriter::deleteSpawn(quint32 spawnID)
{
    TestPayload payload(eOpDeleteSpawn, 4);
    payload.setU32(0, spawnID);
    return payload.bytes();
}

QByteArray TestMessageWriter::damage(quint32 target, quint32 source, quint32 amount)
{
    TestPayload payload(eOpDamage, 23);
    // Both numbers are narrowed to 16 bits here, whereas death sends them in full.
    payload.setU16(0, static_cast<quint16>(target));
    payload.setU16(2, static_cast<quint16>(source));
    payload.setU32(7, amount);
    return payload.bytes();
}

QByteArray TestMessageWriter::death(quint32 dead, quint32 killer, quint32 damage)
{
    TestPayload payload(eOpDeath, 32);
    payload.setU32(0, dead);
    payload.setU32(4, killer);
    payload.setU32(24, damage);
    return payload.bytes();
}

QByteArray TestMessageWriter::hpUpdate(quint32 spawnID, qint32 current, qint32 maximum)
{
    TestPayload payload(eOpHPUpdate, 10);
    // The hit points come before the spawn number. A negative value keeps its bit pattern, so -5
    // travels as 0xFFFFFFFB.
    payload.setU32(0, static_cast<quint32>(current));
    payload.setU32(4, static_cast<quint32>(maximum));
    payload.setU16(8, static_cast<quint16>(spawnID));
    return payload.bytes();
}

QByteArray TestMessageWriter::wearChange(quint32 spawnID, quint16 material, quint32 colour,
                                         quint8 slot)
{
    TestPayload payload(eOpWearChange, 9);
    payload.setU16(0, static_cast<quint16>(spawnID));
    payload.setU16(2, material);
    payload.setU32(4, colour);
    payload.setU8(8, slot);
    return payload.bytes();
}

QByteArray TestMessageWriter::zonePoints(const QVector<TestZonePoint> &points)
{
    // Sized up front for the count and 24 bytes per point, so point 2 starts at offset 52. The
    // zone number ends at byte 21 of its entry and the last two bytes stay zero; an empty list is
    // just the zero count.
    TestPayload payload(eOpSendZonepoints, 4 + 24 * points.size());
    payload.setU32(0, static_cast<quint32>(points.size()));
    for (int i = 0; i < points.size(); ++i) {
        const int at = 4 + 24 * i;
        const TestZonePoint &point = points[i];
        payload.setU32(at, point.pointID);
        payload.setFloat(at + 4, point.x);
        payload.setFloat(at + 8, point.y);
        payload.setFloat(at + 12, point.z);
        payload.setFloat(at + 16, point.heading);
        payload.setU16(at + 20, point.zoneID);
    }
    return payload.bytes();
}

QByteArray TestMessageWriter::groundSpawn(const TestGroundObject &object)
{
    TestPayload payload(eOpGroundSpawn, 92);
    payload.setU32(12, object.objectID);
    // The heading comes first and the coordinates run backwards, z, y, x.
    payload.setFloat(28, object.heading);
    payload.setFloat(32, object.z);
    payload.setFloat(36, object.y);
    payload.setFloat(40, object.x);
    payload.setText(44, object.model, 32);
    return payload.bytes();
}

QByteArray TestMessageWriter::moveDoor(quint8 doorID, quint8 action)
{
    TestPayload payload(eOpMoveDoor, 2);
    payload.setU8(0, doorID);
    payload.setU8(1, action);
    return payload.bytes();
}

QByteArray TestMessageWriter::requestClientZoneChange(quint16 zoneID, float x, float y, float z,
                                                      float heading)
{
    TestPayload payload(eOpRequestClientZoneChange, 24);
    payload.setU16(0, zoneID);
    payload.setFloat(4, x);
    payload.setFloat(8, y);
    payload.setFloat(12, z);
    payload.setFloat(16, heading);
    return payload.bytes();
}

QByteArray TestMessageWriter::zoneChangeReply(const QByteArray &request, qint32 status)
{
    TestPayload payload(eOpZoneChange, 88);
    // A shorter request leaves zeros behind it and a longer one is cut. The status must be written
    // after this copy, because it replaces the request's own last four bytes.
    payload.setBytes(0, request.left(88));
    payload.setU32(84, static_cast<quint32>(status));
    return payload.bytes();
}
