/*
 * Fills a sound record from a stream, field by field in stored order.
 */
#include "core/sound/SoundEntry.h"

#include "core/stream/StreamReader.h"

bool SoundEntry::read(StreamReader &reader)
{
    // The groups take 16, 16, 16, 12 and 24 bytes, which add up to RECORD_SIZE. The first failure
    // skips the later groups.
    return reader.unpackFields("IIII", &value0, &value1, &value2, &triggerId) &&
           reader.unpackFields("ffff", &pos.x, &pos.y, &pos.z, &range) &&
           reader.unpackFields("IIII", &values3[0], &values3[1], &values3[2], &values3[3]) &&
           reader.unpackFields("IIHH", &soundId1, &soundId2, &value56, &value58) &&
           reader.unpackFields("IIIIII", &values4[0], &values4[1], &values4[2], &values4[3],
                               &values4[4], &values4[5]);
}
