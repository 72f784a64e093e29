#ifndef TARVANE_CORE_MESSAGE_SPAWNRECORD_H
#define TARVANE_CORE_MESSAGE_SPAWNRECORD_H

class BufferStream;
struct SpawnInfo;
struct SpawnState;

// The spawn record and the packed position block that several zone messages share.
class SpawnRecord
{
public:
    static constexpr unsigned int POSITION_SIZE = 20;
    static constexpr unsigned int RECORD_SIZE = 385;
    // The last byte of a record is not read and may be missing.
    static constexpr unsigned int MINIMUM_SIZE = 384;

    // Fills position, heading, velocity, heading delta and animation, sets
    // the update tag to 0 and leaves the actor data alone. False, filling
    // nothing and not moving, with fewer than 20 bytes.
    static bool decodePosition(BufferStream &stream, SpawnState &state);
    // False, leaving the info unchanged and the stream where it was, for a
    // short record or a name without NUL.
    static bool decode(BufferStream &stream, SpawnInfo &info);
};

#endif
