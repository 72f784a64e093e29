#ifndef TARVANE_CORE_SOUND_SOUNDENTRY_H
#define TARVANE_CORE_SOUND_SOUNDENTRY_H

#include "core/math/Vectors.h"

#include <QtGlobal>

class StreamReader;

// One 84-byte record of a zone's sound-trigger file.
class SoundEntry
{
public:
    static const unsigned int RECORD_SIZE = 84;

    quint32 value0 = 0;
    quint32 value1 = 0;
    quint32 value2 = 0;
    quint32 triggerId = 0;
    vec3 pos;
    // Edge length of the trigger box.
    float range = 0.0f;
    quint32 values3[4] = {};
    quint32 soundId1 = 0;
    quint32 soundId2 = 0;
    quint16 value56 = 0;
    quint16 value58 = 0;
    quint32 values4[6] = {};

    SoundEntry() = default;

    // False when the device ran out before the record was complete.
    bool read(StreamReader &reader);
};

#endif
