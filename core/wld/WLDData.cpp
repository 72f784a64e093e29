#include "core/wld/WLDData.h"

#include "core/pfs/PFSArchive.h"
#include "core/stream/LoadBudget.h"
#include "core/stream/LoadMessages.h"
#include "core/wld/WLDFragment.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/WLDReader.h"

#include <QBuffer>
#include <QFile>

#include <cstring>
#include <limits>
#include <memory>

namespace {

const unsigned char KEY[8] = {0x1D, 0x4E, 0x83, 0x07, 0xB2, 0x5C, 0xE9, 0x61};

// size, kind and nameRef.
const qint64 HEADER_BYTES = 12;
// From a fragment's start to the first byte counted by its size field.
const qint64 SIZE_BASE = 8;
// A body must fit in one QByteArray.
const qint64 MAX_BODY = 0x7FFFFFFF - 64;

// Inline: the counting pass reads two of these for every fragment.
inline quint32 littleEndian32(const char *bytes)
{
    const unsigned char *b = reinterpret_cast<const unsigned char *>(bytes);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

} // namespace

WLDData::WLDData() : m_table(new WLDFragmentTable) {}

WLDData::~WLDData()
{
    delete m_table;
}

WLDData *WLDData::fromStream(QIODevice *device)
{
    if (!device) {
        return nullptr;
    }
    // The loader reads from memory: a buffer's bytes are read where they lie,
    // any other device is read out first.
    if (QBuffer *buffer = qobject_cast<QBuffer *>(device)) {
        if (buffer->isReadable() && !buffer->isSequential()) {
            const QByteArray &bytes = buffer->data();
            const qint64 position = qBound<qint64>(0, buffer->pos(), bytes.size());
            WLDData *wld =
                fromMemory(bytes.constData() + position, quint32(bytes.size() - position));
            buffer->seek(bytes.size());
            return wld;
        }
    }
    const QByteArray bytes = device->readAll();
    QString source;
    if (QFile *file = qobject_cast<QFile *>(device)) {
        source = file->fileName();
    }
    return fromData(bytes, source);
}

WLDData *WLDData::fromData(const QByteArray &data, const QString &source)
{
    return fromMemory(data.constData(), quint32(data.size()), source);
}

WLDData *WLDData::fromFile(QString path, QString *error)
{
    std::unique_ptr<LoadMessages> messages(error ? new LoadMessages(LoadMessages::Hold) : nullptr);
    QFile file(path);
    WLDData *wld = file.open(QIODevice::ReadOnly) ? fromStream(&file) : nullptr;
    if (error)
        *error = wld ? QString() : messages->text();
    return wld;
}

WLDData *WLDData::fromArchive(PFSArchive *archive, QString name, QString *error)
{
    if (!archive || !archive->isOpen()) {
        return nullptr;
    }
    std::unique_ptr<LoadMessages> messages(error ? new LoadMessages(LoadMessages::Hold) : nullptr);
    WLDData *wld = fromData(archive->unpackFile(name), name);
    if (error)
        *error = wld ? QString() : messages->text();
    return wld;
}

WLDData *WLDData::fromMemory(const char *data, quint32 size, const QString &source)
{
    LoadBudget &budget = LoadBudget::instance();
    const int refusals = budget.refusals();
    WLDData *wld = new WLDData();
    wld->m_source = source;
    wld->m_size = size;
    WLDReader reader(data, size, wld);
    quint32 header[7];
    if (!reader.unpackStruct("IIIIIII", header)) {
        LoadMessages::write(QStringLiteral("Incomplete header"));
        delete wld;
        return nullptr;
    }
    // A table longer than the file is incomplete, not refused.
    if (header[5] <= reader.left() && !budget.claim(LoadBudget::Strings, header[5], header[5],
                                                    source, QStringLiteral("the string table"))) {
        delete wld;
        return nullptr;
    }
    if (!reader.readEncodedData(header[5], &wld->m_strings)) {
        LoadMessages::write(QStringLiteral("Incomplete string table"));
        delete wld;
        return nullptr;
    }
    const quint32 start = size - quint32(reader.left());
    if (!wld->loadFragments(data + start, size - start, header[2]) ||
        budget.refusals() != refusals) {
        delete wld;
        return nullptr;
    }
    return wld;
}

bool WLDData::loadFragments(const char *data, quint32 size, quint32 count)
{
    const qint64 end = size;

    // Counting pass. Only whole fragments count: the loop ends at the first
    // header or body that runs past the data, so neither the count from the
    // header nor a size field can make us allocate beyond the input.
    quint32 whole = 0;
    qint64 position = 0;
    while (whole < count && end - position >= HEADER_BYTES) {
        const quint32 fragmentSize = littleEndian32(data + position);
        const quint32 kind = littleEndian32(data + position + 4);
        const qint64 next = position + SIZE_BASE + fragmentSize;
        if (next > end || next - (position + HEADER_BYTES) > MAX_BODY) {
            break;
        }
        m_table->addCount(kind);
        ++whole;
        position = next;
    }

    LoadBudget &budget = LoadBudget::instance();
    const int refusals = budget.refusals();
    const quint64 objectBytes = m_table->bytesNeeded() + quint64(whole) * sizeof(WLDFragment *);
    if (!budget.claim(LoadBudget::Fragments, objectBytes, quint64(position), m_source,
                      QStringLiteral("%1 fragments").arg(whole))) {
        return false;
    }
    m_table->allocate();
    m_fragments.reserve(int(whole));

    // Unpacking pass, over the headers the counting pass found whole. Each
    // body gets a reader of exactly its bytes, so a fragment cannot read into
    // the next one.
    WLDReader body(nullptr, 0, this);
    position = 0;
    for (quint32 i = 0; i < whole; ++i) {
        const char *header = data + position;
        const quint32 fragmentSize = littleEndian32(header);
        const quint32 kind = littleEndian32(header + 4);
        const qint32 nameRef = qint32(littleEndian32(header + 8));
        const qint64 next = position + SIZE_BASE + fragmentSize;
        WLDFragment *fragment = nullptr;
        if (kind < MAX_FRAGMENT_KINDS) {
            fragment = m_table->next(kind);
            if (!fragment) {
                break;
            }
            const qint64 length = qMax<qint64>(0, next - (position + HEADER_BYTES));
            fragment->setKind(quint16(kind));
            fragment->setID(i);
            // -INT_MIN does not exist; no table is that long anyway.
            if (nameRef < 0 && nameRef != std::numeric_limits<qint32>::min()) {
                fragment->setName(lookupString(-nameRef));
            }
            body.setData(header + HEADER_BYTES, quint32(length));
            body.setFragment(fragment);
            fragment->unpack(&body);
            // One refusal fails the file: there is no need to hear of the rest.
            if (budget.refusals() != refusals) {
                m_table->finish();
                return false;
            }
        }
        m_fragments.append(fragment);
        position = next;
    }
    m_table->finish();
    return true;
}

QByteArray WLDData::decodeString(QByteArray data)
{
    char *bytes = data.data();
    const int size = data.size();
    // Eight bytes at a time: the key repeats every eight bytes.
    quint64 key;
    std::memcpy(&key, KEY, sizeof(key));
    int i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, sizeof(word));
        word ^= key;
        std::memcpy(bytes + i, &word, sizeof(word));
    }
    for (; i < size; ++i) {
        bytes[i] = char(bytes[i] ^ KEY[i % 8]);
    }
    return data;
}

QString WLDData::lookupString(int offset) const
{
    if (m_strings.isEmpty() || offset < 0 || offset >= m_strings.size()) {
        return QString();
    }
    const char *text = m_strings.constData() + offset;
    const void *nul = std::memchr(text, 0, size_t(m_strings.size() - offset));
    if (!nul) {
        return QString::fromLatin1("", 0);
    }
    return QString::fromLatin1(text, int(static_cast<const char *>(nul) - text));
}

WLDFragmentRef WLDData::lookupReference(int number) const
{
    if (number > 0) {
        return number <= m_fragments.size() ? WLDFragmentRef(m_fragments.at(number - 1))
                                            : WLDFragmentRef();
    }
    // -INT_MIN does not exist; no table is that long anyway.
    if (number < 0 && number != std::numeric_limits<int>::min()) {
        return WLDFragmentRef(lookupString(-number));
    }
    return WLDFragmentRef();
}

WLDFragment *WLDData::findFragment(unsigned int kind, QString name) const
{
    const unsigned int count = m_table->count(kind);
    for (unsigned int i = 0; i < count; ++i) {
        WLDFragment *fragment = m_table->fragment(kind, i);
        if (fragment->name() == name) {
            return fragment;
        }
    }
    return nullptr;
}
