#ifndef TARVANE_TOOLS_ASSETKIT_WLDREF_H
#define TARVANE_TOOLS_ASSETKIT_WLDREF_H

#include <QString>
#include <QtGlobal>

class WldBody;

// A fragment reference as a typed fragment description gives it: none, a
// fragment by ID, a name, or a raw reference number (for references that
// point nowhere on purpose).
class WldRef
{
public:
    // No reference: the number 0.
    WldRef();

    static WldRef fragment(unsigned int id);
    static WldRef named(const QString &name);
    static WldRef raw(qint32 number);

    void writeTo(WldBody &body) const;

private:
    enum Type
    {
        None,
        Fragment,
        Name,
        Raw
    };

    Type m_type;
    unsigned int m_id;
    QString m_name;
    qint32 m_raw;
};

#endif
