#ifndef TARVANE_CORE_WLD_FRAGMENTS_MESHLIGHTINGDEFFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_MESHLIGHTINGDEFFRAGMENT_H

#include "core/wld/WLDFragment.h"

#include <QVector>

// Per-vertex colours of a placed object.
class MeshLightingDefFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x32;

    MeshLightingDefFragment();
    ~MeshLightingDefFragment() override;
    bool unpack(WLDReader *reader) override;

    quint32 flags = 0;
    quint32 param1 = 0;
    quint32 param2 = 0;
    quint32 param3 = 0;
    // The stored bytes in file order, read as one little-endian word.
    QVector<quint32> colors;
};

#endif
