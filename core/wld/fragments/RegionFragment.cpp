/*
 * Unpacks a region's header, steps over three blocks sized by its params, and decodes the
 * visibility lists that follow into visibleRegions. Each exit returns true, so lists decoded
 * before a short read or a refused claim are kept.
 */
#include "core/wld/fragments/RegionFragment.h"

#include "core/wld/fragments/FragmentBody.h"

RegionFragment::RegionFragment() {}

RegionFragment::~RegionFragment() {}

bool RegionFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    if (!reader->unpackFields("Ir", &flags, &ref) || !reader->unpackArray("I", 8, params)) {
        return true;
    }
    // The 64-bit factors keep the products from wrapping: 12 times 0x20000000 no longer fits 32
    // bits.
    if (!body.skip(12ull * params[0]) || !body.skip(8ull * params[1]) ||
        !body.skip(28ull * params[6])) {
        return true;
    }
    // Byte coding wins when both flags are set.
    const bool byteCoded = flags & BYTE_CODED_VISIBILITY;
    if (!byteCoded && !(flags & WORD_CODED_VISIBILITY)) {
        return true;
    }
    const unsigned int entrySize = byteCoded ? 1 : 2;
    QByteArray coded;
    for (quint32 i = 0; i < params[7] && unsigned(visibleRegions.size()) < MAX_VISIBLE_REGIONS;
         ++i) {
        quint16 entries = 0;
        if (!reader->unpackFields("H", &entries)) {
            return true;
        }
        // Word entries are decoded byte by byte in their stored order, like byte entries.
        const unsigned int bytes = body.available(quint64(entries) * entrySize, 1);
        coded.resize(int(bytes));
        if (!reader->unpackArray("B", bytes, coded.data())) {
            return true;
        }
        // The claim uses the upper bound of one run per byte, so it can precede the decoding that
        // allocates.
        const quint64 runs = RegionVisibility::runBound(coded);
        if (!reader->claim(LoadBudget::Visibility, runs * sizeof(RegionVisibility::Run), bytes)) {
            return true;
        }
        visibleRegions.appendCoded(coded);
        // A list cut off by the body's end still contributes its complete items, but no other list
        // can follow it.
        if (bytes < entries * entrySize) {
            return true;
        }
    }
    return true;
}
