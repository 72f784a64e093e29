/*
 * Holds the light as a pointer that the destructor leaves alone, and the region numbers as 32-bit
 * words just as stored, without checking that such regions exist.
 */
#ifndef TARVANE_CORE_WLD_FRAGMENTS_REGIONLIGHTFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_REGIONLIGHTFRAGMENT_H

#include "core/wld/WLDFragment.h"
#include "core/wld/fragments/LightFragment.h"

#include <QVector>

// Attaches a light to a list of regions.
class RegionLightFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x2A;

    RegionLightFragment();
    ~RegionLightFragment() override;
    bool unpack(WLDReader *reader) override;

    LightFragment *light = nullptr;
    quint32 flags = 0;
    QVector<quint32> regions;
};

#endif
