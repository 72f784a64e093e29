#ifndef TARVANE_CORE_ANIMATION_ANIMATION_H
#define TARVANE_CORE_ANIMATION_ANIMATION_H

#include "core/animation/BoneTrack.h"
#include "core/animation/BoneTransform.h"

#include <QObject>
#include <QString>
#include <QVector>

class Skeleton;

// One named animation of a skeleton: a track per node, in node order, at 10 frames per second.
class Animation : public QObject
{
    Q_OBJECT

public:
    static const int FRAMES_PER_SECOND = 10;

    Animation(const QString &name, const QVector<BoneTrack> &tracks, Skeleton *skeleton,
              QObject *parent = nullptr);
    ~Animation() override;

    QString name() const { return m_name; }
    QVector<BoneTrack> tracks() const { return m_tracks; }
    Skeleton *skeleton() const { return m_skeleton; }
    // The largest frame count of the tracks.
    unsigned int frameCount() const { return m_frameCount; }

    double duration() const;
    // Both wrap around the animation's length; 0 for an animation without frames.
    double timeAtFrame(int frame) const;
    double frameAtTime(double time) const;

    // Index of the first track whose name contains part, or -1.
    int findTrack(const QString &part) const;
    // Overwrites the first track whose bone part (name from character 3 on) equals the
    // incoming track's bone part (name from character 6 on). Names too short to hold a model
    // or animation code never match.
    void replaceTrack(const BoneTrack &track);

    // Writes the model-space transform of every node reachable from the root into
    // transforms[node]; other entries are left alone. Nothing is allocated. False, with
    // nothing written, without a skeleton or when count is below the skeleton's node count.
    bool transformationsAtFrame(BoneTransform *transforms, int count, double frame) const;
    bool transformationsAtFrame(QVector<BoneTransform> &transforms, double frame) const;
    bool transformationsAtTime(BoneTransform *transforms, int count, double time) const;
    bool transformationsAtTime(QVector<BoneTransform> &transforms, double time) const;

    Animation *copy(const QString &name, QObject *parent) const;

private:
    QString m_name;
    QVector<BoneTrack> m_tracks;
    Skeleton *m_skeleton;
    unsigned int m_frameCount = 0;
};

#endif
