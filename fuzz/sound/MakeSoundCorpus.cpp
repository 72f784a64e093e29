// Writes seed sound-trigger files for fuzz_sound_triggers with the asset kit: none, one and
// several records, and one cut short inside its last record.
#include "tools/assetkit/SoundTriggerWriter.h"

#include "fuzz/support/SeedDirectory.h"

int main(int argc, char **argv)
{
    return SeedDirectory::run(argc, argv, [](const SeedDirectory &out) {
        SoundTriggerWriter one;
        one.addTrigger(SoundTriggerWriter::entry(1, vec3(10, 20, 5), 50, 3, 0));
        SoundTriggerWriter several;
        several.addTrigger(SoundTriggerWriter::entry(1, vec3(0, 0, 0), 30, 1, 2));
        several.addTrigger(SoundTriggerWriter::entry(2, vec3(-100, 40, 12), 0, 7, 0));
        several.addTrigger(SoundTriggerWriter::entry(3, vec3(1e6f, -1e6f, 0), 1e5f, 0, 9));
        const QByteArray cut = several.toByteArray().left(2 * SoundEntry::RECORD_SIZE + 40);

        const bool saved =
            out.save("empty.eff", QByteArray()) && out.save("one.eff", one.toByteArray()) &&
            out.save("several.eff", several.toByteArray()) && out.save("cut.eff", cut);
        return saved;
    });
}
