#ifndef TARVANE_CORE_WLD_FRAGMENTS_REGIONFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_REGIONFRAGMENT_H

#include "core/wld/WLDFragment.h"
#include "core/wld/fragments/RegionVisibility.h"

// One leaf region of the zone and the regions visible from it.
class RegionFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x22;
    static constexpr quint32 BYTE_CODED_VISIBILITY = 0x80;
    static constexpr quint32 WORD_CODED_VISIBILITY = 0x10;
    // Region numbers are 16-bit; no list names one past LAST_REGION, and all
    // lists of a region together name at most MAX_VISIBLE_REGIONS.
    static constexpr unsigned int LAST_REGION = RegionVisibility::LAST_REGION;
    static constexpr unsigned int MAX_VISIBLE_REGIONS = RegionVisibility::MAX_REGIONS;

    RegionFragment();
    ~RegionFragment() override;
    bool unpack(WLDReader *reader) override;

    quint32 flags = 0;
    WLDFragment *ref = nullptr;
    quint32 params[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    RegionVisibility visibleRegions;
};

#endif
