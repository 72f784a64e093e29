/*
 * Keeps sound records in the order they were added and serialises them field by field, so the
 * bytes do not depend on how SoundEntry is laid out in memory.
 */
#include "tools/assetkit/SoundTriggerWriter.h"

#include "tools/assetkit/WldBody.h"

#include <QDir>
#include <QFile>

void SoundTriggerWriter::addTrigger(const SoundEntry &entry)
{
    m_entries.append(entry);
}

QByteArray SoundTriggerWriter::toByteArray() const
{
    WldBody body;
    for (const SoundEntry &e : m_entries) {
        // The order of these calls is the record layout: triggerId lands at byte 12, pos at 16 and
        // range at 28.
        body.u32(e.value0).u32(e.value1).u32(e.value2).u32(e.triggerId);
        body.f32(e.pos.x).f32(e.pos.y).f32(e.pos.z).f32(e.range);
        for (quint32 value : e.values3)
            body.u32(value);
        body.u32(e.soundId1).u32(e.soundId2).u16(e.value56).u16(e.value58);
        for (quint32 value : e.values4)
            body.u32(value);
    }
    return body.data();
}

bool SoundTriggerWriter::writeFile(const QString &assetDir, const QString &zoneName) const
{
    QFile file(QDir(assetDir).filePath(zoneName + "_sounds.eff"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = toByteArray();
    // A short write, or the -1 of a failed one, differs from the size and gives false.
    return file.write(data) == data.size();
}

SoundEntry SoundTriggerWriter::entry(quint32 triggerId, const vec3 &pos, float range,
                                     quint32 soundId1, quint32 soundId2)
{
    SoundEntry e;
    e.triggerId = triggerId;
    e.pos = pos;
    e.range = range;
    e.soundId1 = soundId1;
    e.soundId2 = soundId2;
    return e;
}
