#ifndef TARVANE_CORE_ANIMATION_SKELETON_H
#define TARVANE_CORE_ANIMATION_SKELETON_H

#include "core/animation/BoneTrack.h"
#include "core/wld/SkeletonNode.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>

class Animation;

// A character's node tree with its named animations; "POS" is the rest pose. The skeleton
// owns its animations and never drops one.
class Skeleton : public QObject
{
    Q_OBJECT

public:
    // One node of the walk from the root; parent is -1 for the root.
    struct WalkStep
    {
        int node;
        int parent;
    };

    Skeleton(const QVector<SkeletonNode> &nodes, const QVector<BoneTrack> &tracks,
             float boundingRadius, QObject *parent = nullptr);
    ~Skeleton() override;

    QVector<SkeletonNode> tree() const { return m_tree; }
    int nodeCount() const { return m_tree.size(); }
    QMap<QString, Animation *> animations() const { return m_animations; }
    Animation *pose() const { return m_pose; }
    float boundingRadius() const { return m_boundingRadius; }
    void setBoundingRadius(float radius) { m_boundingRadius = radius; }

    // The nodes reachable from node 0 in depth-first order, children in list order. A node
    // that a file lists under a second parent, or as its own ancestor, is walked only once,
    // so the walk is bounded by the node count.
    const QVector<WalkStep> &walkOrder() const { return m_walkOrder; }

    // Adds the track to the named animation, which starts as a copy of the rest pose.
    void addTrack(const QString &animName, const BoneTrack &track);
    // Retargets the other skeleton's animation onto this one by bone name, replacing any
    // animation of that name. Null when other is null, this skeleton, or lacks the animation.
    Animation *copyFrom(Skeleton *other, const QString &animName);
    // Copies every animation of other whose name this skeleton does not have yet.
    void copyAnimationsFrom(Skeleton *other);

private:
    void buildWalkOrder();

    QVector<SkeletonNode> m_tree;
    QMap<QString, Animation *> m_animations;
    Animation *m_pose;
    float m_boundingRadius;
    QVector<WalkStep> m_walkOrder;
};

#endif
