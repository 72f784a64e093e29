/*
 * Collects header words, strings and fragments in memory and lays them out as bytes in
 * toByteArray, which writeFile also uses. Adding a named fragment first puts its name in the
 * string table, then stores the resulting reference with the body. Fragment IDs are list positions
 * and stay valid as more are added, whereas file offsets shift whenever the string table grows.
 */
#include "tools/assetkit/WldWriter.h"

#include <QFile>

namespace {

const unsigned char KEY[8] = {0x1D, 0x4E, 0x83, 0x07, 0xB2, 0x5C, 0xE9, 0x61};

// Writes the low byte first whatever the machine's byte order: 0x0102 becomes 02 01 00 00.
void appendLE32(QByteArray &out, quint32 value)
{
    const char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    out.append(bytes, 4);
}

} // namespace

WldWriter::WldWriter()
    : m_header{0, 0, 0, 0, 0, 0, 0}, m_countOverridden(false), m_stringSizeOverridden(false),
      m_truncate(-1), m_strings(1, '\0')
{}

// An index outside 0 to 6 is ignored. A value for word 2 or 5 is stored, but takes effect only if
// the matching override is called too.
void WldWriter::setHeaderWord(int index, quint32 value)
{
    if (index >= 0 && index < HEADER_WORDS) {
        m_header[index] = value;
    }
}

int WldWriter::addString(const QString &text)
{
    const auto found = m_stringRefs.constFind(text);
    if (found != m_stringRefs.constEnd()) {
        return found.value();
    }
    const int ref = addRawString(text.toLatin1());
    m_stringRefs.insert(text, ref);
    return ref;
}

// In a new writer, "AB" goes to offset 1, after the leading NUL, and returns -1; the next string
// starts at offset 4. Nothing is recorded in m_stringRefs here, so a later addString of the same
// text appends its own copy.
int WldWriter::addRawString(const QByteArray &bytes, bool terminated)
{
    const int offset = m_strings.size();
    m_strings.append(bytes);
    if (terminated) {
        m_strings.append('\0');
    }
    return -offset;
}

unsigned int WldWriter::addFragment(quint32 kind, const QString &name, const QByteArray &body)
{
    return addFragmentWithNameRef(kind, name.isEmpty() ? 0 : addString(name), body);
}

unsigned int WldWriter::addFragment(quint32 kind, const QString &name, const WldBody &body)
{
    return addFragment(kind, name, body.data());
}

unsigned int WldWriter::addFragmentWithNameRef(quint32 kind, qint32 nameRef, const QByteArray &body)
{
    m_fragments.append(Fragment{kind, nameRef, body, false, 0});
    return unsigned(m_fragments.size() - 1);
}

void WldWriter::overrideFragmentCount(quint32 count)
{
    m_header[FRAGMENT_COUNT_WORD] = count;
    m_countOverridden = true;
}

void WldWriter::overrideStringTableSize(quint32 size)
{
    m_header[STRING_TABLE_SIZE_WORD] = size;
    m_stringSizeOverridden = true;
}

void WldWriter::overrideFragmentSize(unsigned int id, quint32 size)
{
    if (id < unsigned(m_fragments.size())) {
        m_fragments[int(id)].sizeOverridden = true;
        m_fragments[int(id)].size = size;
    }
}

void WldWriter::truncate(int bytes)
{
    m_truncate = bytes;
}

// Works from the real body sizes, so size overrides and truncate do not change the result. 12 is
// the three words before each body. With no strings, fragment 0 starts at 28 + 1 = 29 and, if its
// body has 10 bytes, fragment 1 at 51. Ask after the last string is added.
int WldWriter::fragmentOffset(unsigned int id) const
{
    if (id >= unsigned(m_fragments.size())) {
        return -1;
    }
    int offset = HEADER_WORDS * 4 + m_strings.size();
    for (unsigned int i = 0; i < id; ++i) {
        offset += 12 + m_fragments.at(int(i)).body.size();
    }
    return offset;
}

QByteArray WldWriter::toByteArray() const
{
    int total = HEADER_WORDS * 4 + m_strings.size();
    for (const Fragment &fragment : m_fragments) {
        total += 12 + fragment.body.size();
    }
    QByteArray out;
    out.reserve(total);
    for (int i = 0; i < HEADER_WORDS; ++i) {
        quint32 word = m_header[i];
        if (i == FRAGMENT_COUNT_WORD && !m_countOverridden) {
            word = quint32(m_fragments.size());
        } else if (i == STRING_TABLE_SIZE_WORD && !m_stringSizeOverridden) {
            word = quint32(m_strings.size());
        }
        appendLE32(out, word);
    }
    out.append(encode(m_strings));
    for (const Fragment &fragment : m_fragments) {
        appendLE32(out,
                   fragment.sizeOverridden ? fragment.size : quint32(4 + fragment.body.size()));
        appendLE32(out, fragment.kind);
        // A negative reference keeps its bit pattern: -1 is written as 0xFFFFFFFF.
        appendLE32(out, quint32(fragment.nameRef));
        out.append(fragment.body);
    }
    // The cut comes last, so the counts and sizes already written still describe the uncut
    // content.
    if (m_truncate >= 0 && m_truncate < out.size()) {
        out.truncate(m_truncate);
    }
    return out;
}

bool WldWriter::writeFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const QByteArray data = toByteArray();
    // Flushing here lets a failure to write out buffered data show in the result.
    return file.write(data) == data.size() && file.flush();
}

QByteArray WldWriter::encode(const QByteArray &data)
{
    QByteArray out = data;
    // data() detaches the copy from the shared buffer, so the caller's bytes stay unchanged.
    char *bytes = out.data();
    for (int i = 0; i < out.size(); ++i) {
        bytes[i] = char(bytes[i] ^ KEY[i % 8]);
    }
    return out;
}
