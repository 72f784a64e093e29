#ifndef TARVANE_CORE_WLD_FRAGMENTS_TRACKDEFFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_TRACKDEFFRAGMENT_H

#include "core/animation/BoneTransform.h"
#include "core/wld/WLDFragment.h"

#include <QVector>

// The key frames of one skeleton node's animation.
class TrackDefFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x12;

    TrackDefFragment();
    ~TrackDefFragment() override;
    bool unpack(WLDReader *reader) override;

    // One stored frame: rotation w, x, y, z, then location x, y, z and its divisor.
    static BoneTransform decodeFrame(const qint16 values[8]);

    quint32 flags = 0;
    QVector<BoneTransform> frames;
};

#endif
