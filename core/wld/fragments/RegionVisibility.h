#ifndef TARVANE_CORE_WLD_FRAGMENTS_REGIONVISIBILITY_H
#define TARVANE_CORE_WLD_FRAGMENTS_REGIONVISIBILITY_H

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

#include <iterator>

// The regions visible from a region, as runs of consecutive region numbers: a zone's lists
// name hundreds of neighbours each, mostly in long runs, so runs take a fraction of the
// memory of one number per region. Iterating yields the numbers one by one, in the order the
// coded lists gave them; copies share the runs.
class RegionVisibility
{
public:
    // Region numbers are 16-bit; no list names one past LAST_REGION, and all lists together
    // name at most MAX_REGIONS.
    static constexpr unsigned int LAST_REGION = 0xFFFF;
    static constexpr unsigned int MAX_REGIONS = 0x100000;

    struct Run
    {
        quint16 first = 0;
        quint16 count = 0;
    };

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = quint16;
        using difference_type = std::ptrdiff_t;
        using pointer = const quint16 *;
        using reference = quint16;

        const_iterator(const Run *run, unsigned int offset) : m_run(run), m_offset(offset) {}
        quint16 operator*() const { return quint16(m_run->first + m_offset); }
        const_iterator &operator++()
        {
            if (++m_offset == m_run->count) {
                ++m_run;
                m_offset = 0;
            }
            return *this;
        }
        bool operator==(const const_iterator &other) const
        {
            return m_run == other.m_run && m_offset == other.m_offset;
        }
        bool operator!=(const const_iterator &other) const { return !(*this == other); }

    private:
        const Run *m_run;
        unsigned int m_offset;
    };

    // Walks one coded list, calling add(first, count) for every run of visible regions, as
    // far as its complete items reach; listed regions are already taken of MAX_REGIONS.
    template <typename Add>
    static void walk(const QByteArray &coded, unsigned int listed, Add add);
    // How many runs appendCoded adds at most for the list: one per byte, as no byte or item
    // makes more.
    static unsigned int runBound(const QByteArray &coded) { return unsigned(coded.size()); }

    // Decodes one coded list after the ones before, each from region 1.
    void appendCoded(const QByteArray &coded);
    // The other's regions after these.
    RegionVisibility &operator+=(const RegionVisibility &other);

    // The number of regions, counted once per time they are listed.
    int size() const { return int(m_size); }
    bool isEmpty() const { return m_size == 0; }
    const QVector<Run> &runs() const { return m_runs; }
    // One number per region, as a list would hold them.
    QVector<quint16> toList() const;

    const_iterator begin() const { return const_iterator(m_runs.constData(), 0); }
    const_iterator end() const { return const_iterator(m_runs.constData() + m_runs.size(), 0); }

    bool operator==(const RegionVisibility &other) const;
    bool operator!=(const RegionVisibility &other) const { return !(*this == other); }

private:
    void appendRun(unsigned int first, unsigned int count);

    QVector<Run> m_runs;
    quint32 m_size = 0;
};

template <typename Add>
void RegionVisibility::walk(const QByteArray &coded, unsigned int listed, Add add)
{
    const int size = coded.size();
    const uchar *data = reinterpret_cast<const uchar *>(coded.constData());
    // A list that runs past the last region names nothing more: without this stop three
    // bytes could add 65535 regions again and again.
    unsigned int region = 1;
    auto visible = [&](unsigned int count) {
        if (region > LAST_REGION) {
            return;
        }
        const unsigned int room = MAX_REGIONS - qMin(listed, MAX_REGIONS);
        count = qMin(qMin(count, LAST_REGION + 1 - region), room);
        if (count > 0) {
            add(region, count);
        }
        region += count;
        listed += count;
    };
    for (int pos = 0; pos < size && region <= LAST_REGION;) {
        const uchar code = data[pos++];
        if (code == 0x3F || code == 0xFF) {
            if (size - pos < 2) {
                return;
            }
            const unsigned int count = data[pos] | data[pos + 1] << 8;
            pos += 2;
            if (code == 0x3F) {
                region += count;
            } else {
                visible(count);
            }
        } else if (code < 0x40) {
            region += code;
        } else if (code < 0x80) {
            region += (code >> 3) & 7;
            visible(code & 7);
        } else if (code < 0xC0) {
            visible((code >> 3) & 7);
            region += code & 7;
        } else {
            visible(code - 0xC0);
        }
    }
}

#endif
