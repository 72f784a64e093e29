#include "core/wld/fragments/RegionVisibility.h"

void RegionVisibility::walk(const QByteArray &coded, unsigned int listed,
                            const std::function<void(unsigned int, unsigned int)> &add)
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

void RegionVisibility::appendCoded(const QByteArray &coded)
{
    walk(coded, m_size,
         [this](unsigned int first, unsigned int count) { appendRun(first, count); });
}

void RegionVisibility::appendRun(unsigned int first, unsigned int count)
{
    m_size += count;
    // Runs that continue each other are one: the form of a sequence is then always the same.
    if (!m_runs.isEmpty()) {
        Run &last = m_runs.last();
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
