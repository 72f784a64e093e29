#ifndef TARVANE_TOOLS_ASSETKIT_SOUNDTRIGGERWRITER_H
#define TARVANE_TOOLS_ASSETKIT_SOUNDTRIGGERWRITER_H

#include "core/sound/SoundEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Builds a zone's sound-trigger file "<zone>_sounds.eff": the records one after the other,
// 84 bytes each, little-endian, with no header.
class SoundTriggerWriter
{
public:
    void addTrigger(const SoundEntry &entry);

    QByteArray toByteArray() const;
    // Writes "<assetDir>/<zone>_sounds.eff".
    bool writeFile(const QString &assetDir, const QString &zoneName) const;

    // A record with the fields that matter set, the others 0.
    static SoundEntry entry(quint32 triggerId, const vec3 &pos, float range, quint32 soundId1,
                            quint32 soundId2);

private:
    QList<SoundEntry> m_entries;
};

#endif
