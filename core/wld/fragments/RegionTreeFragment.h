#ifndef TARVANE_CORE_WLD_FRAGMENTS_REGIONTREEFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_REGIONTREEFRAGMENT_H

#include "core/math/Vectors.h"
#include "core/wld/WLDFragment.h"

#include <QVector>

// The binary space partition tree whose leaves are the zone's regions.
class RegionTreeFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x21;

    // Kept as stored: left and right are node numbers from 1, region a region
    // number from 1; 0 means none.
    struct Node
    {
        vec3 normal;
        float distance = 0.0f;
        quint32 region = 0;
        quint32 left = 0;
        quint32 right = 0;
    };

    RegionTreeFragment();
    ~RegionTreeFragment() override;
    bool unpack(WLDReader *reader) override;

    QVector<Node> nodes;
};

#endif
