#include "core/animation/BoneTrack.h"

#include <cmath>

BoneTransform BoneTrack::interpolate(double frame) const
{
    if (!frames || frameCount == 0)
        return BoneTransform::identity();
    // Wrapping first keeps negative, huge and non-finite frame numbers inside the track.
    double wrapped = std::isfinite(frame) ? std::fmod(frame, double(frameCount)) : 0.0;
    if (wrapped < 0.0)
        wrapped += frameCount;
    double whole = std::floor(wrapped);
    quint32 i = quint32(whole) % frameCount;
    quint32 next = (i + 1) % frameCount;
    return BoneTransform::interpolate(frames[i], frames[next], float(wrapped - whole));
}
