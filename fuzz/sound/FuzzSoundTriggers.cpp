// Reads each input as a zone's sound-trigger file and asks every trigger's cube about its own
// centre, as the zone asks about the player's location.
#include "core/sound/SoundTrigger.h"
#include "fuzz/support/MemoryFile.h"

#include <QVector>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static MemoryFile file("fuzz_sounds.eff");
    if (!file.write(data, size))
        return 0;
    QVector<SoundTrigger *> triggers;
    if (!SoundTrigger::fromFile(triggers, file.path()))
        return 0;
    // Every complete record is one trigger, a cut-off last one none.
    if (size_t(triggers.size()) != size / SoundEntry::RECORD_SIZE)
        __builtin_trap();
    // A cube of a finite, non-negative range holds its own centre.
    for (const SoundTrigger *trigger : triggers) {
        const SoundEntry &entry = trigger->entry();
        const bool finite = std::isfinite(entry.range) && std::isfinite(entry.pos.x) &&
                            std::isfinite(entry.pos.y) && std::isfinite(entry.pos.z);
        if (finite && entry.range >= 0.0f && !trigger->bounds().contains(entry.pos))
            __builtin_trap();
    }
    qDeleteAll(triggers);
    return 0;
}
