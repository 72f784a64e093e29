/*
 * Poses a skeleton at a frame or time by blending each node's track and chaining the results down
 * the node tree. Times are first turned into frames, and the four transformation methods all end
 * in the one that takes a pointer and a frame. Key frames stay in storage outside the class, so
 * copying an animation or replacing a track moves pointers, not frame data.
 */
#include "core/animation/Animation.h"

#include "core/animation/Skeleton.h"

#include <algorithm>
#include <cmath>

namespace {

// Track names start with a 3-character animation code and a 3-character model code; the
// skeleton's own tracks have only the model code.
const int ANIMATION_PREFIX_LENGTH = 6;
const int POSE_PREFIX_LENGTH = 3;

} // namespace

Animation::Animation(const QString &name, const QVector<BoneTrack> &tracks, Skeleton *skeleton,
                     QObject *parent)
    : QObject(parent), m_name(name), m_tracks(tracks), m_skeleton(skeleton)
{
    for (const BoneTrack &track : m_tracks)
        m_frameCount = std::max(m_frameCount, track.frameCount);
}

Animation::~Animation() = default;

double Animation::duration() const
{
    return double(m_frameCount) / FRAMES_PER_SECOND;
}

double Animation::timeAtFrame(int frame) const
{
    if (m_frameCount == 0)
        return 0.0;
    // With 12 frames, frame 15 wraps to 3 and gives 0.3 seconds.
    return std::fmod(double(frame), double(m_frameCount)) / FRAMES_PER_SECOND;
}

double Animation::frameAtTime(double time) const
{
    if (m_frameCount == 0)
        return 0.0;
    double wrapped = std::fmod(time, double(m_frameCount) / FRAMES_PER_SECOND);
    // Rounding in the product can reach the full length, hence the second wrap. With 12 frames,
    // 1.5 seconds leaves 0.3, which is frame 3.
    return std::fmod(wrapped * FRAMES_PER_SECOND, double(m_frameCount));
}

int Animation::findTrack(const QString &part) const
{
    for (int i = 0; i < m_tracks.size(); i++) {
        if (m_tracks[i].name.contains(part, Qt::CaseSensitive))
            return i;
    }
    return -1;
}

void Animation::replaceTrack(const BoneTrack &track)
{
    if (track.name.size() < ANIMATION_PREFIX_LENGTH)
        return;
    // "C01ABCHEAD" is cut to "HEAD" here, and so is "ABCHEAD" by the shorter prefix below, so the
    // two match.
    const QStringView key = QStringView(track.name).mid(ANIMATION_PREFIX_LENGTH);
    for (BoneTrack &existing : m_tracks) {
        if (existing.name.size() < POSE_PREFIX_LENGTH)
            continue;
        if (QStringView(existing.name).mid(POSE_PREFIX_LENGTH) == key) {
            existing = track;
            m_frameCount = std::max(m_frameCount, track.frameCount);
            return;
        }
    }
}

bool Animation::transformationsAtFrame(BoneTransform *transforms, int count, double frame) const
{
    if (!m_skeleton || count < m_skeleton->nodeCount())
        return false;
    // The walk order lists each reachable node once, parents before children, so every
    // parent's entry is final when its children read it.
    const int trackCount = m_tracks.size();
    for (const Skeleton::WalkStep &step : m_skeleton->walkOrder()) {
        // A shorter track loops by its own length: frame 7.5 reads 2.5 in a track of 5 frames. A
        // node beyond the last track gets identity and so moves rigidly with its parent.
        BoneTransform local = step.node < trackCount ? m_tracks[step.node].interpolate(frame)
                                                     : BoneTransform::identity();
        transforms[step.node] = step.parent < 0 ? BoneTransform::identity().map(local)
                                                : transforms[step.parent].map(local);
    }
    return true;
}

bool Animation::transformationsAtFrame(QVector<BoneTransform> &transforms, double frame) const
{
    // The vector is not grown: it must already hold an entry for each node, or the call returns
    // false.
    return transformationsAtFrame(transforms.data(), transforms.size(), frame);
}

bool Animation::transformationsAtTime(BoneTransform *transforms, int count, double time) const
{
    return transformationsAtFrame(transforms, count, frameAtTime(time));
}

bool Animation::transformationsAtTime(QVector<BoneTransform> &transforms, double time) const
{
    return transformationsAtFrame(transforms.data(), transforms.size(), frameAtTime(time));
}

Animation *Animation::copy(const QString &name, QObject *parent) const
{
    // The copy has its own track list, so replacing a track in it leaves this animation unchanged.
    return new Animation(name, m_tracks, m_skeleton, parent);
}
