#ifndef TARVANE_CORE_WLD_FRAGMENTS_REGIONTYPEFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_REGIONTYPEFRAGMENT_H

#include "core/wld/WLDFragment.h"

#include <QByteArray>
#include <QVector>

// Gives the regions of a list a type (water, lava, zone line...); the type
// follows from the fragment's name.
class RegionTypeFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x29;

    RegionTypeFragment();
    ~RegionTypeFragment() override;
    bool unpack(WLDReader *reader) override;

    quint32 flags = 0;
    QVector<quint32> regions;
    // The stored bytes, neither decoded nor cut at a NUL. Not called name,
    // which would hide the fragment's own name().
    QByteArray nameData;
};

#endif
