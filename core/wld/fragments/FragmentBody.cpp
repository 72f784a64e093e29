#include "core/wld/fragments/FragmentBody.h"

#include "core/wld/WLDFragment.h"

#include <QIODevice>

FragmentBody::FragmentBody(WLDReader *reader) : m_reader(reader) {}

qint64 FragmentBody::left() const
{
    const QIODevice *device = m_reader->stream();
    return device ? qMax<qint64>(0, device->bytesAvailable()) : 0;
}

unsigned int FragmentBody::available(quint64 count, unsigned int recordSize) const
{
    if (recordSize == 0) {
        return 0;
    }
    const quint64 fit = quint64(left()) / recordSize;
    return unsigned(qMin<quint64>(qMin(count, fit), 0x7FFFFFFFu / recordSize));
}

bool FragmentBody::skip(quint64 count)
{
    if (count > quint64(left())) {
        return false;
    }
    QIODevice *device = m_reader->stream();
    return device->seek(device->pos() + qint64(count));
}

bool FragmentBody::readRef(unsigned int kind, WLDFragment **fragment)
{
    WLDFragment *found = nullptr;
    *fragment = nullptr;
    if (!m_reader->unpackField('r', &found)) {
        return false;
    }
    if (found && found->kind() == kind) {
        *fragment = found;
    }
    return true;
}
