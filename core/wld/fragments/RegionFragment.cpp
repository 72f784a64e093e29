#include "core/wld/fragments/RegionFragment.h"

#include "core/wld/fragments/FragmentBody.h"

RegionFragment::RegionFragment() {}

RegionFragment::~RegionFragment() {}

namespace {

// Walks one coded list, calling add(first, count) for every run of visible regions; the
// runs stop at the last region number and at the room left of MAX_VISIBLE_REGIONS.
template <typename Add>
void walkVisibility(const QByteArray &coded, unsigned int listed, Add add)
{
    const int size = coded.size();
    const uchar *data = reinterpret_cast<const uchar *>(coded.constData());
    // Region numbers are 16-bit: a list that runs past the last one names
    // nothing more, and without this stop three bytes could add 65535 entries
    // again and again.
    unsigned int region = 1;
    auto visible = [&](unsigned int count) {
        if (region > RegionFragment::LAST_REGION) {
            return;
        }
        const unsigned int room = RegionFragment::MAX_VISIBLE_REGIONS - listed;
        count = qMin(qMin(count, RegionFragment::LAST_REGION + 1 - region), room);
        if (count > 0) {
            add(region, count);
        }
        region += count;
        listed += count;
    };
    for (int pos = 0; pos < size && region <= RegionFragment::LAST_REGION;) {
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

} // namespace

void RegionFragment::decodeVisibility(const QByteArray &coded, QVector<quint16> &regions)
{
    walkVisibility(coded, unsigned(regions.size()), [&](unsigned int first, unsigned int count) {
        for (unsigned int i = 0; i < count; ++i) {
            regions.append(quint16(first + i));
        }
    });
}

unsigned int RegionFragment::visibleCount(const QByteArray &coded, unsigned int listed)
{
    unsigned int total = 0;
    walkVisibility(coded, listed, [&](unsigned int, unsigned int count) { total += count; });
    return total;
}

bool RegionFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    if (!reader->unpackFields("Ir", &flags, &ref) || !reader->unpackArray("I", 8, params)) {
        return true;
    }
    if (!body.skip(12ull * params[0]) || !body.skip(8ull * params[1]) ||
        !body.skip(28ull * params[6])) {
        return true;
    }
    const bool byteCoded = flags & BYTE_CODED_VISIBILITY;
    if (!byteCoded && !(flags & WORD_CODED_VISIBILITY)) {
        return true;
    }
    const unsigned int entrySize = byteCoded ? 1 : 2;
    for (quint32 i = 0; i < params[7] && unsigned(visibleRegions.size()) < MAX_VISIBLE_REGIONS;
         ++i) {
        quint16 entries = 0;
        if (!reader->unpackFields("H", &entries)) {
            return true;
        }
        // Word entries are decoded byte by byte in their stored order, like byte entries.
        QByteArray coded;
        const unsigned int bytes = body.available(quint64(entries) * entrySize, 1);
        coded.resize(int(bytes));
        if (!reader->unpackArray("B", bytes, coded.data())) {
            return true;
        }
        const unsigned int count = visibleCount(coded, unsigned(visibleRegions.size()));
        if (!reader->claim(LoadBudget::Visibility, quint64(count) * sizeof(quint16), bytes)) {
            return true;
        }
        visibleRegions.reserve(visibleRegions.size() + int(count));
        decodeVisibility(coded, visibleRegions);
        if (bytes < entries * entrySize) {
            return true;
        }
    }
    return true;
}
