#include "core/stream/LoadBudget.h"

#include "core/stream/LoadMessages.h"

#include <QMutexLocker>

quint64 LoadBudget::expansion(Kind kind)
{
    switch (kind) {
    case ArchiveEntries:
        // The most that deflate can make of a byte; runs of one value come close to it.
        return 1032;
    case Strings:
    case FragmentLists:
        // Stored as read, or widened from 16-bit to 32-bit numbers and floats.
        return 4;
    case Fragments:
        // The largest fragment object for its 12-byte header.
        return 64;
    case Visibility:
        // Visibility is kept as runs, and no coded byte starts more than one run.
        return 4;
    case ObjectColors:
        // One lighting definition of a few bytes may colour many objects of many vertices.
        return 1024;
    case TexturePixels:
        // Run-length coded bitmaps reach about 500 decoded bytes per stored byte.
        return 1024;
    case TextureLayers:
        // Small images repeated to the layer size of the largest, with mipmaps.
        return 64;
    case ExportBuffers:
        // Converted and encoded copies of what the load already holds.
        return 16;
    }
    return 1;
}

const char *LoadBudget::kindName(Kind kind)
{
    switch (kind) {
    case ArchiveEntries:
        return "archive entries";
    case Strings:
        return "strings";
    case Fragments:
        return "fragments";
    case FragmentLists:
        return "fragment lists";
    case Visibility:
        return "region visibility";
    case ObjectColors:
        return "object colours";
    case TexturePixels:
        return "texture pixels";
    case TextureLayers:
        return "texture layers";
    case ExportBuffers:
        return "export buffers";
    }
    return "data";
}

LoadBudget &LoadBudget::instance()
{
    static LoadBudget budget;
    return budget;
}

LoadBudget::LoadBudget() : m_limit(0), m_defaultLimit(DEFAULT_LIMIT), m_used(0), m_refusals(0) {}

quint64 LoadBudget::limit() const
{
    const quint64 limit = m_limit.load();
    return limit != 0 ? limit : m_defaultLimit.load();
}

void LoadBudget::reset()
{
    QMutexLocker lock(&m_mutex);
    m_used.store(0);
    m_refusals.store(0);
    m_firstRefusal.clear();
}

QString LoadBudget::firstRefusal() const
{
    QMutexLocker lock(&m_mutex);
    return m_firstRefusal;
}

void LoadBudget::refuse(const QString &line)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_refusals.fetch_add(1) == 0)
            m_firstRefusal = line;
    }
    LoadMessages::write(line);
}

bool LoadBudget::claim(Kind kind, quint64 bytes, quint64 stored, const QString &file,
                       const QString &what)
{
    return claim(kind, bytes, stored, file, [&what] { return what; });
}

bool LoadBudget::claim(Kind kind, quint64 bytes, quint64 stored, const QString &file,
                       const std::function<QString()> &what)
{
    auto asked = [&] {
        return QStringLiteral("%1: %2 asks for %3 bytes of %4")
            .arg(file.isEmpty() ? QStringLiteral("(data)") : file, what())
            .arg(bytes)
            .arg(QLatin1String(kindName(kind)));
    };
    const quint64 factor = expansion(kind);
    if (stored < bytes / factor + (bytes % factor != 0)) {
        refuse(asked() + QStringLiteral(", more than its %1 stored bytes can hold").arg(stored));
        return false;
    }
    const quint64 limit = this->limit();
    quint64 used = m_used.load();
    do {
        if (bytes > limit || used > limit - bytes) {
            refuse(asked() + QStringLiteral(", past the memory limit of %1 bytes (%2 in use)")
                                 .arg(limit)
                                 .arg(used));
            return false;
        }
    } while (!m_used.compare_exchange_weak(used, used + bytes));
    return true;
}

bool LoadBudget::parseSize(const QString &text, quint64 *bytes)
{
    QString digits = text.trimmed();
    quint64 unit = 1;
    if (!digits.isEmpty()) {
        switch (digits.at(digits.size() - 1).toUpper().toLatin1()) {
        case 'K':
            unit = quint64(1) << 10;
            break;
        case 'M':
            unit = quint64(1) << 20;
            break;
        case 'G':
            unit = quint64(1) << 30;
            break;
        default:
            break;
        }
        if (unit != 1)
            digits.chop(1);
    }
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok);
    if (!ok || value == 0 || value > ~quint64(0) / unit)
        return false;
    *bytes = value * unit;
    return true;
}
