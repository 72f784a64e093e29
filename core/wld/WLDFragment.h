#ifndef TARVANE_CORE_WLD_WLDFRAGMENT_H
#define TARVANE_CORE_WLD_WLDFRAGMENT_H

#include <QString>
#include <QtGlobal>

#include <utility>

class WLDReader;

// The header in front of every fragment body, read with "IIi".
struct WLDFragmentHeader
{
    // Bytes after the kind field: the name reference plus the body.
    quint32 size;
    quint32 kind;
    // Negative: the name is the string at offset -nameRef; otherwise no name.
    qint32 nameRef;
};

// Base of every fragment class, and the whole object for kinds without a
// class of their own. Fragments live in per-kind arrays owned by the
// WLDFragmentTable of their WLDData, so every class must be default
// constructible.
class WLDFragment
{
public:
    WLDFragment();
    virtual ~WLDFragment();

    // Reads the body. The reader holds exactly the body, so a fragment
    // cannot read into the next one; its left() is what is left of it. The
    // loader ignores the result.
    virtual bool unpack(WLDReader *reader);

    quint16 kind() const { return m_kind; }
    void setKind(quint16 kind) { m_kind = kind; }
    quint32 ID() const { return m_id; }
    void setID(quint32 id) { m_id = id; }
    // Null when the fragment has no name.
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    void setName(QString &&name) { m_name = std::move(name); }
    // Set by consumers on fragments already turned into game objects.
    bool handled() const { return m_handled; }
    void setHandled(bool handled) { m_handled = handled; }

    // Unpacks a header with "IIi" and, when name is given, stores the name
    // that nameRef selects (null when it selects none).
    static bool readHeader(WLDReader *reader, WLDFragmentHeader &header, QString *name);

private:
    quint16 m_kind;
    bool m_handled : 1;
    quint32 m_id;
    QString m_name;
};

#endif
