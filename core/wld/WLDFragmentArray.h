#ifndef TARVANE_CORE_WLD_WLDFRAGMENTARRAY_H
#define TARVANE_CORE_WLD_WLDFRAGMENTARRAY_H

// A typed view of the fragments of one kind, in file order. It does not own
// them; it stays valid as long as the WLDData they came from.
template <typename T>
class WLDFragmentArray
{
public:
    WLDFragmentArray() : m_fragments(nullptr), m_count(0) {}
    WLDFragmentArray(T *fragments, unsigned int count) : m_fragments(fragments), m_count(count) {}

    unsigned int count() const { return m_count; }
    // Null for index at or past count().
    T *at(unsigned int index) const { return index < m_count ? m_fragments + index : nullptr; }
    T *operator[](unsigned int index) const { return at(index); }

    T *begin() const { return m_fragments; }
    T *end() const { return m_fragments + m_count; }

private:
    T *m_fragments;
    unsigned int m_count;
};

#endif
