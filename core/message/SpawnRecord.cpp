/*
 * Unpacks spawn records and the 20-byte position block inside them. decode checks the length and
 * the name first, reads the position through decodePosition, and then fills the info from fixed
 * offsets. Nothing is written to the caller's info until the checks have passed, and the stream
 * moves last.
 */
#include "core/message/SpawnRecord.h"

#include "core/catalogue/SpawnInfo.h"
#include "core/stream/BufferStream.h"

namespace {

const unsigned int NAME_SIZE = 64;

void readNine(const unsigned char *data, unsigned int offset, unsigned int *values)
{
    // With nine slots a block takes 36 bytes, so the one at 348 ends at 384, exactly the minimum
    // record size.
    for (int i = 0; i < SpawnInfo::EQUIPMENT_SLOTS; ++i)
        values[i] = BufferStream::readLE32(data, offset + 4 * i);
}

float readFloat(unsigned char *data, unsigned int offset)
{
    BufferStream field(data + offset, 4);
    return field.readFP32();
}

} // namespace

bool SpawnRecord::decodePosition(BufferStream &stream, SpawnState &state)
{
    if (stream.left() < POSITION_SIZE)
        return false;
    // Bit positions below count within one 32-bit word, so each word gets its own view; the
    // caller's stream stays put until the skip.
    BufferStream w0(stream.current(), 4);
    BufferStream w1(stream.current() + 4, 4);
    BufferStream w2(stream.current() + 8, 4);
    BufferStream w3(stream.current() + 12, 4);
    BufferStream w4(stream.current() + 16, 4);
    state.headingDelta = w0.peekSExtBits(0, 10) / 256.0f;
    // Coordinates are signed fixed-point numbers in eighths: a raw 804 becomes 100.5, and a raw -4
    // becomes -0.5. Velocities use 64ths in the same way.
    state.position.y = w0.peekSExtBits(10, 19) / 8.0f;
    state.position.x = w1.peekSExtBits(0, 19) / 8.0f;
    state.animation = static_cast<short>(w1.peekSExtBits(19, 10));
    state.position.z = w2.peekSExtBits(0, 19) / 8.0f;
    state.velocity.x = w2.peekSExtBits(19, 13) / 64.0f;
    state.velocity.y = w3.peekSExtBits(0, 13) / 64.0f;
    // Unsigned, with 2048 steps to a full turn: a raw 1024 gives 180 degrees. Twelve bits reach
    // 4095, so the result can exceed 360.
    state.heading = (static_cast<float>(w3.peekZExtBits(13, 12)) / 2048.0f) * 360.0f;
    state.velocity.z = w4.peekSExtBits(0, 13) / 64.0f;
    state.updateTag = 0;
    stream.skip(POSITION_SIZE);
    return true;
}

bool SpawnRecord::decode(BufferStream &stream, SpawnInfo &info)
{
    if (stream.left() < MINIMUM_SIZE)
        return false;
    unsigned char *data = stream.current();
    BufferStream nameField(data + 7, NAME_SIZE);
    const char *name = nameField.readCString(NAME_SIZE);
    if (!name)
        return false;
    BufferStream position(data + 94, POSITION_SIZE);
    // Starts from the existing state because decodePosition leaves the actor data alone; a blank
    // state would wipe it when copied back.
    SpawnState state = info.state;
    // The result needs no check, since the view is exactly POSITION_SIZE bytes long.
    decodePosition(position, state);

    info.name = QString::fromLatin1(name);
    info.raw1 = BufferStream::read8(data, 1);
    info.raw71 = static_cast<short>(BufferStream::readLE16(data, 71));
    info.size = readFloat(data, 75);
    info.spawnType = BufferStream::read8(data, 83);
    info.state = state;
    info.raw151 = BufferStream::read8(data, 151);
    readNine(data, 197, info.equipment);
    info.runSpeed = readFloat(data, 233);
    info.race = BufferStream::readLE32(data, 284);
    info.walkSpeed = readFloat(data, 324);
    info.raw331 = BufferStream::read8(data, 331);
    info.gender = BufferStream::read8(data, 334);
    info.raw335 = BufferStream::read8(data, 335);
    info.spawnID = BufferStream::readLE32(data, 340);
    readNine(data, 348, info.equipmentColors);
    // A final record may end after 384 bytes; otherwise the unread last byte is skipped too, so
    // that the next record starts in the right place.
    stream.skip(stream.left() >= RECORD_SIZE ? RECORD_SIZE : MINIMUM_SIZE);
    return true;
}
