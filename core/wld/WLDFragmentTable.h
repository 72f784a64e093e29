#ifndef TARVANE_CORE_WLD_WLDFRAGMENTTABLE_H
#define TARVANE_CORE_WLD_WLDFRAGMENTTABLE_H

#include "core/wld/WLDData.h"
#include "core/wld/WLDFragment.h"
#include "core/wld/WLDFragmentArray.h"

#include <typeinfo>

// All fragment objects of one file, grouped by kind. Each kind's objects are
// one array of its class, allocated at once at the size the loader counted,
// and kept in file order.
class WLDFragmentTable
{
public:
    WLDFragmentTable();
    virtual ~WLDFragmentTable();

    WLDFragmentTable(const WLDFragmentTable &) = delete;
    WLDFragmentTable &operator=(const WLDFragmentTable &) = delete;

    // Number of fragments of a kind; 0 for a kind of MAX_FRAGMENT_KINDS or more.
    unsigned int count(unsigned int kind) const;
    // The index-th fragment of a kind, whatever its class; null past the end.
    WLDFragment *fragment(unsigned int kind, unsigned int index) const;

    // The fragments of a kind as objects of T, which must be the kind's class
    // (WLDFragment for kinds without a class of their own); an empty view
    // when it is not.
    template <typename T>
    WLDFragmentArray<T> byKind(unsigned int kind) const
    {
        if (kind >= WLDData::MAX_FRAGMENT_KINDS || !holdsClass(kind, typeid(T))) {
            return WLDFragmentArray<T>();
        }
        return WLDFragmentArray<T>(static_cast<T *>(m_kinds[kind].objects), m_kinds[kind].count);
    }
    // The same for a fragment class, by its KIND.
    template <typename T>
    WLDFragmentArray<T> byClass() const
    {
        return byKind<T>(T::KIND);
    }

    // Name of the class that holds fragments of a kind.
    static const char *className(unsigned int kind);

    // Loading, in this order: count every fragment, allocate, take the
    // objects one by one in file order, finish. next() is null once a kind's
    // counted objects are all taken; finish() cuts each kind's count down to
    // the objects taken, so that a load that stopped early lists no object
    // it did not fill.
    void addCount(unsigned int kind);
    // Bytes that allocate() is about to take for the counted objects.
    quint64 bytesNeeded() const;
    void allocate();
    WLDFragment *next(unsigned int kind);
    void finish();

private:
    struct KindArray
    {
        unsigned int count = 0;
        // The array as allocated, as a pointer to its class.
        void *objects = nullptr;
        unsigned int fill = 0;
    };

    static bool holdsClass(unsigned int kind, const std::type_info &type);

    KindArray m_kinds[WLDData::MAX_FRAGMENT_KINDS];
};

#endif
