/*
 * Extends the stream reader with fragment references, budget claims and encoded data. The
 * format-driven unpack calls reach references through the overrides of unpackField and fieldSize,
 * which handle 'R' and 'r' and hand other characters to StreamReader. References are resolved by
 * the attached WLDData, which also supplies the source named in budget claims. Encoded strings are
 * built on encoded data, whose reading strategy depends on whether the length left can be known
 * beforehand.
 */
#include "core/wld/WLDReader.h"

#include "core/stream/LoadBudget.h"
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragment.h"
#include "core/wld/WLDFragmentRef.h"
#include "core/wld/WLDFragmentTable.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <utility>

namespace {

// Bytes asked of a device of unknown length per read, so that a length taken
// from input cannot make us allocate more than has actually arrived.
const unsigned int CHUNK = 64 * 1024;

// The longest QByteArray, with room for its header.
const unsigned int MAX_DATA_LENGTH = 0x7FFFFFFFu - 64;

} // namespace

WLDReader::WLDReader(QIODevice *device, WLDData *wld) : StreamReader(device), m_wld(wld) {}

WLDReader::WLDReader(const char *data, unsigned int size, WLDData *wld)
    : StreamReader(data, size), m_wld(wld)
{}

// The type character alone decides how destination is cast, so the caller must pass a pointer to
// exactly the type that fieldSize measures for that character.
bool WLDReader::unpackField(char type, void *destination)
{
    switch (type) {
    case 'R':
        return readReference(static_cast<WLDFragmentRef *>(destination));
    case 'r':
        return readFragmentReference(static_cast<WLDFragment **>(destination));
    default:
        return StreamReader::unpackField(type, destination);
    }
}

unsigned int WLDReader::fieldSize(char type) const
{
    switch (type) {
    case 'R':
        return sizeof(WLDFragmentRef);
    case 'r':
        return sizeof(WLDFragment *);
    default:
        return StreamReader::fieldSize(type);
    }
}

// Callers ask before they allocate and give up the list on false.
bool WLDReader::claim(LoadBudget::Kind kind, quint64 bytes, quint64 stored) const
{
    if (!m_wld) {
        return true;
    }
    // Every list of every fragment is claimed: its description is made only for a refusal.
    const WLDFragment *fragment = m_fragment;
    return LoadBudget::instance().claim(kind, bytes, stored, m_wld->source(), [fragment] {
        return fragment ? QStringLiteral("fragment %1 (%2)")
                              .arg(fragment->ID())
                              .arg(QLatin1String(WLDFragmentTable::className(fragment->kind())))
                        : QStringLiteral("a fragment");
    });
}

bool WLDReader::readReference(WLDFragmentRef *reference)
{
    qint32 number = 0;
    // The null test comes first, so without a WLDData no bytes are consumed. On failure the
    // destination keeps its old value.
    if (!m_wld || !readInt32(&number)) {
        return false;
    }
    *reference = m_wld->lookupReference(number);
    return true;
}

bool WLDReader::readFragmentReference(WLDFragment **fragment)
{
    qint32 number = 0;
    if (!m_wld || !readInt32(&number)) {
        return false;
    }
    *fragment = m_wld->lookupReference(number).fragment();
    return true;
}

bool WLDReader::readEncodedData(unsigned int length, QByteArray *data)
{
    // The limit also keeps the int casts below from turning a large length negative.
    if (!m_wld || length > MAX_DATA_LENGTH) {
        return false;
    }
    QIODevice *device = stream();
    QByteArray bytes;
    if (!device) {
        if (left() < length) {
            return false;
        }
        bytes.reserve(int(length));
        bytes.resize(int(length));
        if (!readRaw(bytes.data(), length)) {
            return false;
        }
    } else if (!device->isSequential()) {
        // A position past the end makes this negative, so the sign is tested before the cast to
        // unsigned, which would otherwise turn it into a huge length.
        const qint64 available = device->size() - device->pos();
        if (available < 0 || quint64(available) < length) {
            return false;
        }
        bytes.reserve(int(length));
        bytes.resize(int(length));
        if (!readRaw(bytes.data(), length)) {
            return false;
        }
    } else {
        // A sequential device cannot tell its total length, so the buffer grows only as data
        // arrives: 150000 bytes are read as 65536, 65536 and 18928.
        unsigned int done = 0;
        while (done < length) {
            const unsigned int chunk = qMin(length - done, CHUNK);
            bytes.resize(int(done + chunk));
            // The pointer is fetched again on each pass because the resize may have moved the
            // buffer.
            if (!readRaw(bytes.data() + done, chunk)) {
                return false;
            }
            done += chunk;
        }
    }
    // Moved in, so the decoding works on these bytes rather than a copy.
    *data = WLDData::decodeString(std::move(bytes));
    return true;
}

bool WLDReader::readEncodedString(unsigned int length, QString *text)
{
    // The search for the NUL is bounded by the decoded size, so text that fills the whole field
    // without a terminator is taken entire.
    QByteArray decoded;
    if (!readEncodedData(length, &decoded)) {
        return false;
    }
    *text = QString::fromLatin1(decoded.constData(),
                                int(qstrnlen(decoded.constData(), uint(decoded.size()))));
    return true;
}
