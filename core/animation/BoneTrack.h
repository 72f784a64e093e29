#ifndef TARVANE_CORE_ANIMATION_BONETRACK_H
#define TARVANE_CORE_ANIMATION_BONETRACK_H

#include "core/animation/BoneTransform.h"

#include <QString>
#include <QtGlobal>

// The key frames of one node in one animation. The frames are not owned: they live in storage
// kept by whoever built the track and must outlive every animation that uses it.
class BoneTrack
{
public:
    QString name;
    const BoneTransform *frames = nullptr;
    quint32 frameCount = 0;

    BoneTrack() = default;
    BoneTrack(const QString &name, const BoneTransform *frames, quint32 frameCount)
        : name(name), frames(frames), frameCount(frameCount)
    {}

    // Blends the two key frames around a fractional frame number; past the last frame it
    // blends into the first, so tracks loop. Identity for a track without frames.
    BoneTransform interpolate(double frame) const;
};

#endif
