/*
 * Packs a movement state into 36 bytes for sending, and reads received ones through
 * SpawnRecord::decodePosition(). Angles are held in degrees and become fractions of a turn packed
 * into bit fields.
 */
#include "core/message/ClientUpdateMessage.h"

#include "core/message/SpawnRecord.h"
#include "core/stream/BufferStream.h"

#include <cmath>

namespace {

const unsigned int SENT_SIZE = 36;
const float TURNS_PER_DEGREE = 1.0f / 360.0f;

// The fraction of a turn, sign kept, in 64ths.
int headingDeltaField(float headingDelta)
{
    float turns = 0.0f;
    // A delta of 90 degrees gives 0.25 and so 16; -45 gives -8.
    const float fraction = std::modf(headingDelta * TURNS_PER_DEGREE, &turns);
    return static_cast<int>(fraction * 64.0f);
}

// The heading wrapped into one turn, in 2048ths.
unsigned int headingField(float heading)
{
    float turns = 0.0f;
    float fraction = std::modf(heading * TURNS_PER_DEGREE, &turns);
    // A heading of -90 gives -0.25, wrapped to 0.75 and sent as 1536.
    if (fraction < 0.0f)
        fraction += 1.0f;
    return static_cast<unsigned int>(static_cast<int>(fraction * 2048.0f));
}

} // namespace

bool ClientUpdateMessage::encode(BufferStream &stream)
{
    if (stream.left() < SENT_SIZE)
        return false;
    stream.writeLE16(spawnID);
    stream.writeLE16(state.updateTag);
    stream.writeFP32(state.position.x);
    stream.writeFP32(state.velocity.z);
    stream.writeFP32(state.velocity.y);
    stream.writeFP32(state.velocity.x);
    stream.putSExtBits(state.animation, 0, 10);
    stream.putSExtBits(headingDeltaField(state.headingDelta), 10, 10);
    // The two bit fields share one 32-bit word, and placing them does not advance the stream.
    stream.skip(4);
    stream.writeFP32(state.position.y);
    stream.writeFP32(state.position.z);
    stream.putZExtBits(headingField(state.heading), 0, 12);
    stream.skip(4);
    return true;
}

bool ClientUpdateMessage::decode(BufferStream &stream)
{
    // Covers the ID and the position record together, so a short body leaves the ID unchanged.
    if (stream.left() < 2 + SpawnRecord::POSITION_SIZE)
        return false;
    spawnID = stream.readLE16();
    return SpawnRecord::decodePosition(stream, state);
}
