#ifndef TARVANE_CORE_SOUND_SOUNDTRIGGER_H
#define TARVANE_CORE_SOUND_SOUNDTRIGGER_H

#include "core/math/AABox.h"
#include "core/sound/SoundEntry.h"

#include <QString>
#include <QVector>

// A sound-trigger record with the cube it covers.
class SoundTrigger
{
public:
    explicit SoundTrigger(const SoundEntry &entry);

    const SoundEntry &entry() const { return m_entry; }
    const AABox &bounds() const { return m_bounds; }

    // Appends one trigger per complete record; an incomplete last record is dropped. False,
    // with the vector unchanged, when the file cannot be opened. The caller owns the triggers.
    static bool fromFile(QVector<SoundTrigger *> &triggers, const QString &path);

private:
    SoundEntry m_entry;
    AABox m_bounds;
};

#endif
