/*
 * Keeps one array of fragment objects per kind behind an untyped pointer and recovers the element
 * class by switching on the kind number. TARVANE_WLD_FRAGMENT_CLASSES supplies the cases of each
 * switch, so sizing, allocation, indexing and deletion agree on the class; a kind it does not list
 * falls to plain WLDFragment. Counts gathered first fix the array sizes, then a fill position per
 * kind hands the objects out, and finally replaces the count.
 */
#include "core/wld/WLDFragmentTable.h"

#include "core/wld/fragments/FragmentKinds.h"

WLDFragmentTable::WLDFragmentTable() {}

WLDFragmentTable::~WLDFragmentTable()
{
    for (unsigned int kind = 0; kind < WLDData::MAX_FRAGMENT_KINDS; ++kind) {
        void *objects = m_kinds[kind].objects;
        if (!objects) {
            continue;
        }
        // Each array is deleted as the class it was allocated as.
        switch (kind) {
// delete[] needs the class used in new[]: through a void or base pointer the behaviour would be
// undefined. The count plays no part, so objects cut off by finish() are destroyed too.
#define TARVANE_WLD_DELETE(kindNumber, Class)                                                      \
    case kindNumber:                                                                               \
        delete[] static_cast<Class *>(objects);                                                    \
        break;
            TARVANE_WLD_FRAGMENT_CLASSES(TARVANE_WLD_DELETE)
#undef TARVANE_WLD_DELETE
        default:
            delete[] static_cast<WLDFragment *>(objects);
            break;
        }
    }
}

unsigned int WLDFragmentTable::count(unsigned int kind) const
{
    return kind < WLDData::MAX_FRAGMENT_KINDS ? m_kinds[kind].count : 0;
}

WLDFragment *WLDFragmentTable::fragment(unsigned int kind, unsigned int index) const
{
    if (kind >= WLDData::MAX_FRAGMENT_KINDS || index >= m_kinds[kind].count) {
        return nullptr;
    }
    void *objects = m_kinds[kind].objects;
    switch (kind) {
// The cast comes before the addition so that the step is sizeof(Class): index 2 lies 2 *
// sizeof(Class) bytes in. Stepping a WLDFragment pointer would land inside an object of a larger
// class.
#define TARVANE_WLD_ELEMENT(kindNumber, Class)                                                     \
    case kindNumber:                                                                               \
        return static_cast<Class *>(objects) + index;
        TARVANE_WLD_FRAGMENT_CLASSES(TARVANE_WLD_ELEMENT)
#undef TARVANE_WLD_ELEMENT
    default:
        return static_cast<WLDFragment *>(objects) + index;
    }
}

const char *WLDFragmentTable::className(unsigned int kind)
{
    switch (kind) {
#define TARVANE_WLD_NAME(kindNumber, Class)                                                        \
    case kindNumber:                                                                               \
        return #Class;
        TARVANE_WLD_FRAGMENT_CLASSES(TARVANE_WLD_NAME)
#undef TARVANE_WLD_NAME
    default:
        return "WLDFragment";
    }
}

bool WLDFragmentTable::holdsClass(unsigned int kind, const std::type_info &type)
{
    switch (kind) {
// Only the exact class matches. A base class is refused as well, because a view that steps by the
// base's size would miss the object boundaries.
#define TARVANE_WLD_HOLDS(kindNumber, Class)                                                       \
    case kindNumber:                                                                               \
        return type == typeid(Class);
        TARVANE_WLD_FRAGMENT_CLASSES(TARVANE_WLD_HOLDS)
#undef TARVANE_WLD_HOLDS
    default:
        return type == typeid(WLDFragment);
    }
}

void WLDFragmentTable::addCount(unsigned int kind)
{
    // Once a kind has its array the count is frozen, so it cannot grow past the objects allocated.
    if (kind < WLDData::MAX_FRAGMENT_KINDS && !m_kinds[kind].objects) {
        ++m_kinds[kind].count;
    }
}

quint64 WLDFragmentTable::bytesNeeded() const
{
    quint64 bytes = 0;
    for (unsigned int kind = 0; kind < WLDData::MAX_FRAGMENT_KINDS; ++kind) {
        const KindArray &array = m_kinds[kind];
        if (array.objects) {
            continue;
        }
        switch (kind) {
// Widened before multiplying, so the product is formed in 64 bits even where size_t has 32.
#define TARVANE_WLD_SIZE(kindNumber, Class)                                                        \
    case kindNumber:                                                                               \
        bytes += quint64(array.count) * sizeof(Class);                                             \
        break;
            TARVANE_WLD_FRAGMENT_CLASSES(TARVANE_WLD_SIZE)
#undef TARVANE_WLD_SIZE
        default:
            bytes += quint64(array.count) * sizeof(WLDFragment);
            break;
        }
    }
    return bytes;
}

void WLDFragmentTable::allocate()
{
    for (unsigned int kind = 0; kind < WLDData::MAX_FRAGMENT_KINDS; ++kind) {
        KindArray &array = m_kinds[kind];
        // A kind with no fragments keeps a null pointer, and a repeated call leaves existing
        // arrays alone.
        if (array.objects || array.count == 0) {
            continue;
        }
        const unsigned int count = array.count;
        switch (kind) {
#define TARVANE_WLD_NEW(kindNumber, Class)                                                         \
    case kindNumber:                                                                               \
        array.objects = new Class[count];                                                          \
        break;
            TARVANE_WLD_FRAGMENT_CLASSES(TARVANE_WLD_NEW)
#undef TARVANE_WLD_NEW
        default:
            array.objects = new WLDFragment[count];
            break;
        }
        array.fill = 0;
    }
}

WLDFragment *WLDFragmentTable::next(unsigned int kind)
{
    if (kind >= WLDData::MAX_FRAGMENT_KINDS) {
        return nullptr;
    }
    KindArray &array = m_kinds[kind];
    if (!array.objects || array.fill >= array.count) {
        return nullptr;
    }
    // The old fill is the index: with a count of 2, successive calls give objects 0 and 1, then
    // null.
    return fragment(kind, array.fill++);
}

void WLDFragmentTable::finish()
{
    for (KindArray &array : m_kinds) {
        // With 5 counted and 3 taken, the count becomes 3; the array itself is not shrunk.
        array.count = array.fill;
    }
}
