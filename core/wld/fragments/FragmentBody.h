#ifndef TARVANE_CORE_WLD_FRAGMENTS_FRAGMENTBODY_H
#define TARVANE_CORE_WLD_FRAGMENTS_FRAGMENTBODY_H

#include "core/stream/LoadBudget.h"
#include "core/wld/WLDReader.h"

#include <QVector>
#include <QtGlobal>

class WLDFragment;

// The reads that fragment bodies share. Counts in a body are hostile, so
// every list is sized by the bytes really left before anything is allocated.
class FragmentBody
{
public:
    explicit FragmentBody(WLDReader *reader);

    // Bytes that can still be read from the body.
    qint64 left() const;
    // How many of count records of recordSize bytes are still there.
    unsigned int available(quint64 count, unsigned int recordSize) const;
    // Moves forward by count bytes; fails, without moving, past the body's end.
    bool skip(quint64 count);

    // An "r" reference, kept only when it names a fragment of that kind.
    bool readRef(unsigned int kind, WLDFragment **fragment);
    template <typename T>
    bool readRef(T **fragment)
    {
        WLDFragment *found = nullptr;
        bool ok = readRef(T::KIND, &found);
        *fragment = static_cast<T *>(found);
        return ok;
    }

    // Claims from the load budget the keptSize bytes that each of count records
    // read as storedSize bytes becomes once converted.
    bool claimConverted(quint64 count, unsigned int storedSize, unsigned int keptSize)
    {
        return m_reader->claim(LoadBudget::FragmentLists, count * keptSize, count * storedSize);
    }

    // Appends count records of a format whose layout matches T; on a body too
    // short for all of them, appends the whole records there are and fails.
    // Fails without appending when the load budget refuses the list.
    template <typename T>
    bool readList(const char *format, quint64 count, QVector<T> &list)
    {
        Q_ASSERT(m_reader->structSize(format) == sizeof(T));
        const unsigned int n = available(count, sizeof(T));
        if (n > 0 && !m_reader->claim(LoadBudget::FragmentLists, quint64(n) * sizeof(T),
                                      quint64(n) * m_reader->structSize(format))) {
            return false;
        }
        const int start = list.size();
        // Reserved first: resize alone rounds the room up to the next power of two.
        list.reserve(start + int(n));
        list.resize(start + int(n));
        if (n > 0 && !m_reader->unpackArray(format, n, list.data() + start)) {
            list.resize(start);
            return false;
        }
        return n == count;
    }

private:
    WLDReader *m_reader;
};

#endif
