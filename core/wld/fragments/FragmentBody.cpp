/*
 * Limits list sizes to the bytes left and filters references by kind for the fragment classes.
 */
#include "core/wld/fragments/FragmentBody.h"

#include "core/wld/WLDFragment.h"

#include <limits>

FragmentBody::FragmentBody(WLDReader *reader) : m_reader(reader) {}

qint64 FragmentBody::left() const
{
    return qint64(qMin<quint64>(m_reader->left(), quint64(std::numeric_limits<qint64>::max())));
}

unsigned int FragmentBody::available(quint64 count, unsigned int recordSize) const
{
    if (recordSize == 0) {
        return 0;
    }
    const quint64 fit = quint64(left()) / recordSize;
    // With 50 bytes left, 100 records of 8 bytes come down to 6. The last limit keeps the total
    // size within an int.
    return unsigned(qMin<quint64>(qMin(count, fit), 0x7FFFFFFFu / recordSize));
}

bool FragmentBody::skip(quint64 count)
{
    return m_reader->skip(count);
}

bool FragmentBody::readRef(unsigned int kind, WLDFragment **fragment)
{
    WLDFragment *found = nullptr;
    *fragment = nullptr;
    if (!m_reader->unpackField('r', &found)) {
        return false;
    }
    // Another kind leaves null but still succeeds, since the reference was consumed.
    if (found && found->kind() == kind) {
        *fragment = found;
    }
    return true;
}
