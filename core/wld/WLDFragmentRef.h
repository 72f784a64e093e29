#ifndef TARVANE_CORE_WLD_WLDFRAGMENTREF_H
#define TARVANE_CORE_WLD_WLDFRAGMENTREF_H

#include <QString>

class WLDFragment;

// A resolved fragment reference: either a fragment (by number) or a name
// (by string-table offset), or neither. The fragment is not owned.
class WLDFragmentRef
{
public:
    WLDFragmentRef() : m_fragment(nullptr) {}
    explicit WLDFragmentRef(WLDFragment *fragment) : m_fragment(fragment) {}
    explicit WLDFragmentRef(const QString &name) : m_fragment(nullptr), m_name(name) {}

    WLDFragment *fragment() const { return m_fragment; }
    // Set only for a reference by name; null otherwise.
    QString name() const { return m_name; }

private:
    WLDFragment *m_fragment;
    QString m_name;
};

#endif
