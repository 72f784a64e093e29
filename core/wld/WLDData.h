#ifndef TARVANE_CORE_WLD_WLDDATA_H
#define TARVANE_CORE_WLD_WLDDATA_H

#include "core/wld/WLDFragmentRef.h"

#include <QByteArray>
#include <QList>
#include <QString>

class PFSArchive;
class QIODevice;
class WLDFragment;
class WLDFragmentTable;

// A loaded .wld file: the decoded string table and every fragment, in file
// order and grouped by kind. Fragment pointers are valid while it lives.
//
// A file that ends inside its fragment area keeps the fragments that are
// whole (header and body within the data) and stops at the first that is not.
// A file for which the load budget refuses anything, its fragment objects or
// a list of one fragment, does not load at all.
class WLDData
{
public:
    static const unsigned int MAX_FRAGMENT_KINDS = 64;

    WLDData();
    virtual ~WLDData();

    WLDData(const WLDData &) = delete;
    WLDData &operator=(const WLDData &) = delete;

    // Loads from the device's current position; null on failure.
    static WLDData *fromStream(QIODevice *device);
    // Loads the bytes of data, which need to live only during the call.
    // source names the file in the lines of the load budget.
    static WLDData *fromData(const QByteArray &data, const QString &source = QString());
    static WLDData *fromMemory(const char *data, quint32 size, const QString &source = QString());
    // With error given, why the file did not load goes there instead of standard error.
    static WLDData *fromFile(QString path, QString *error = nullptr);
    static WLDData *fromArchive(PFSArchive *archive, QString name, QString *error = nullptr);

    // XOR with the 8-byte key, starting at key position 0.
    static QByteArray decodeString(QByteArray data);

    // The string at offset of the string table; null for an offset outside
    // it, empty for a final string without its NUL.
    QString lookupString(int offset) const;
    // n > 0: fragment n - 1 if already loaded; n < 0: the name at offset -n.
    WLDFragmentRef lookupReference(int number) const;
    // The first fragment in file order of that kind and exactly that name.
    WLDFragment *findFragment(unsigned int kind, QString name) const;

    WLDFragmentTable *table() const { return m_table; }
    const QString &source() const { return m_source; }
    // Bytes of the file it was loaded from.
    quint64 size() const { return m_size; }
    // Entry i is the fragment with ID i; null for a kind of 64 or more.
    const QList<WLDFragment *> &fragments() const { return m_fragments; }

private:
    // False when the load budget refused the fragments.
    bool loadFragments(const char *data, quint32 size, quint32 count);

    QString m_source;
    quint64 m_size = 0;
    QByteArray m_strings;
    WLDFragmentTable *m_table;
    QList<WLDFragment *> m_fragments;
};

#endif
