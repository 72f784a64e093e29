#ifndef TARVANE_TOOLS_ASSETKIT_WLDWRITER_H
#define TARVANE_TOOLS_ASSETKIT_WLDWRITER_H

#include "tools/assetkit/WldBody.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

// Builds a .wld file from an in-memory description, for tests, fuzz corpora,
// benchmarks and sample assets. Layout of what it writes:
//
//   header        seven 32-bit words; word 2 is the fragment count and word 5
//                 the string table's size unless overridden, the others are
//                 0 unless set
//   string table  XOR-encoded; it starts with a NUL, so that no string gets
//                 offset 0 (a name reference of 0 means "no name")
//   fragments     size, kind, name reference, body; size counts the name
//                 reference and the body
//
// The raw controls (override*, truncate) write files that are wrong on
// purpose, for tests of the reader's failure handling.
class WldWriter
{
public:
    static constexpr int HEADER_WORDS = 7;
    static constexpr int FRAGMENT_COUNT_WORD = 2;
    static constexpr int STRING_TABLE_SIZE_WORD = 5;

    WldWriter();

    // Sets one of the seven header words; words 2 and 5 are computed when
    // written unless overridden below.
    void setHeaderWord(int index, quint32 value);

    // Adds a NUL-terminated Latin-1 string to the string table and returns
    // its name reference (the negated offset). The same text added twice
    // gets the same reference.
    int addString(const QString &text);
    // Appends bytes as they are, terminated by a NUL only when asked, and
    // returns their name reference; not shared with other strings.
    int addRawString(const QByteArray &bytes, bool terminated = true);

    // Adds a fragment and returns its ID (its position, from 0). An empty
    // name gives name reference 0.
    unsigned int addFragment(quint32 kind, const QString &name, const QByteArray &body);
    unsigned int addFragment(quint32 kind, const QString &name, const WldBody &body);
    unsigned int addFragmentWithNameRef(quint32 kind, qint32 nameRef, const QByteArray &body);
    unsigned int fragmentCount() const { return unsigned(m_fragments.size()); }

    // Raw control: the header's word 2 and word 5, and the size field of one
    // fragment, written as given instead of as computed.
    void overrideFragmentCount(quint32 count);
    void overrideStringTableSize(quint32 size);
    void overrideFragmentSize(unsigned int id, quint32 size);
    // Cuts the output after that many bytes; negative for no cut.
    void truncate(int bytes);

    // The string table before encoding.
    QByteArray stringTable() const { return m_strings; }
    // The offset in the output file at which fragment id starts; -1 for none.
    int fragmentOffset(unsigned int id) const;

    QByteArray toByteArray() const;
    bool writeFile(const QString &path) const;

    // XOR with the 8-byte key, from key position 0; its own inverse.
    static QByteArray encode(const QByteArray &data);

private:
    struct Fragment
    {
        quint32 kind;
        qint32 nameRef;
        QByteArray body;
        bool sizeOverridden;
        quint32 size;
    };

    quint32 m_header[HEADER_WORDS];
    bool m_countOverridden;
    bool m_stringSizeOverridden;
    int m_truncate;
    QByteArray m_strings;
    QHash<QString, int> m_stringRefs;
    QList<Fragment> m_fragments;
};

#endif
