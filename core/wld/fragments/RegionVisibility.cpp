/*
 * Builds and compares sequences of region runs. Decoded lists and whole sequences are added
 * through appendRun, which keeps m_size equal to the sum of the run counts and joins adjoining
 * runs.
 */
#include "core/wld/fragments/RegionVisibility.h"

void RegionVisibility::appendCoded(const QByteArray &coded)
{
    // Counted first, so that the runs are allocated once at their size.
    int runs = 0;
    walk(coded, m_size, [&runs](unsigned int, unsigned int) { ++runs; });
    if (runs == 0) {
        return;
    }
    m_runs.reserve(m_runs.size() + runs);
    // walk takes m_size by value, so both passes apply the same limit although appendRun raises
    // m_size during this one.
    walk(coded, m_size,
         [this](unsigned int first, unsigned int count) { appendRun(first, count); });
}

void RegionVisibility::appendRun(unsigned int first, unsigned int count)
{
    m_size += count;
    // Runs that continue each other are one: the form of a sequence is then always the same.
    if (!m_runs.isEmpty()) {
        Run &last = m_runs.last();
        // A run {5, 3} followed by first 8 and count 2 becomes {5, 5}. A joined count that would
        // not fit 16 bits starts a new run instead.
        if (unsigned(last.first) + last.count == first && last.count + count <= LAST_REGION) {
            last.count = quint16(last.count + count);
            return;
        }
    }
    Run run;
    run.first = quint16(first);
    run.count = quint16(count);
    m_runs.append(run);
}

RegionVisibility &RegionVisibility::operator+=(const RegionVisibility &other)
{
    if (m_runs.isEmpty()) {
        // Shared, not copied.
        *this = other;
        return *this;
    }
    m_runs.reserve(m_runs.size() + other.m_runs.size());
    // Going through appendRun joins the runs at the seam too: {1, 4} plus {5, 2} gives {1, 6}.
    for (const Run &run : other.m_runs) {
        appendRun(run.first, run.count);
    }
    return *this;
}

QVector<quint16> RegionVisibility::toList() const
{
    QVector<quint16> list;
    list.reserve(int(m_size));
    for (quint16 region : *this) {
        list.append(region);
    }
    return list;
}

// Order counts: the same regions listed in another order compare unequal.
bool RegionVisibility::operator==(const RegionVisibility &other) const
{
    if (m_size != other.m_size || m_runs.size() != other.m_runs.size()) {
        return false;
    }
    for (int i = 0; i < m_runs.size(); ++i) {
        if (m_runs[i].first != other.m_runs[i].first || m_runs[i].count != other.m_runs[i].count) {
            return false;
        }
    }
    return true;
}
