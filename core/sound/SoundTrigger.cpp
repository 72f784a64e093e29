/*
 * Reads sound records from a file and gives each a cube centred on its position.
 */
#include "core/sound/SoundTrigger.h"

#include "core/stream/StreamReader.h"

#include <QFile>

SoundTrigger::SoundTrigger(const SoundEntry &entry) : m_entry(entry)
{
    // Half the edge goes to either side: a range of 10 at x = 50 spans 45 to 55.
    float h = entry.range * 0.5f;
    vec3 half(h, h, h);
    m_bounds = AABox(entry.pos - half, entry.pos + half);
}

bool SoundTrigger::fromFile(QVector<SoundTrigger *> &triggers, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    StreamReader reader(&file);
    while (!file.atEnd()) {
        SoundEntry entry;
        if (!entry.read(reader))
            break;
        triggers.append(new SoundTrigger(entry));
    }
    file.close();
    return true;
}
