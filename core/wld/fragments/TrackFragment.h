#ifndef TARVANE_CORE_WLD_FRAGMENTS_TRACKFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_TRACKFRAGMENT_H

#include "core/wld/WLDFragment.h"
#include "core/wld/fragments/TrackDefFragment.h"

// A use of a track definition, named after its animation, model and bone.
class TrackFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x13;
    static constexpr quint32 HAS_PARAM = 0x1;

    TrackFragment();
    ~TrackFragment() override;
    bool unpack(WLDReader *reader) override;

    TrackDefFragment *def = nullptr;
    quint32 flags = 0;
    quint32 param = 0;
};

#endif
