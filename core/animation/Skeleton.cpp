/*
 * Sets up a skeleton's rest pose and walk order once, then takes animations track by track or from
 * another skeleton. Each animation added later begins as a copy of the rest pose whose tracks are
 * then replaced, so a bone without a track of its own keeps its rest pose. The rest pose sits in
 * the same map as the others, under its own name.
 */
#include "core/animation/Skeleton.h"

#include "core/animation/Animation.h"

#include <QPair>

namespace {

const char POSE_NAME[] = "POS";

} // namespace

Skeleton::Skeleton(const QVector<SkeletonNode> &nodes, const QVector<BoneTrack> &tracks,
                   float boundingRadius, QObject *parent)
    : QObject(parent), m_tree(nodes), m_boundingRadius(boundingRadius)
{
    m_pose = new Animation(POSE_NAME, tracks, this, this);
    m_animations.insert(POSE_NAME, m_pose);
    buildWalkOrder();
}

Skeleton::~Skeleton() = default;

void Skeleton::buildWalkOrder()
{
    const int nodeCount = m_tree.size();
    if (nodeCount == 0)
        return;
    QVector<bool> visited(nodeCount, false);
    // Explicit stack of (node, parent); children are pushed in reverse to keep list order.
    QVector<QPair<int, int>> stack;
    stack.append(qMakePair(0, -1));
    while (!stack.isEmpty()) {
        // Taking from the end makes the walk depth-first: with children 1 and 2, 2 is pushed
        // first, so 1 and its descendants come out before it.
        const QPair<int, int> top = stack.takeLast();
        const int node = top.first;
        // A node listed by two parents can be on the stack twice; the entry taken first decides
        // its parent.
        if (visited[node])
            continue;
        visited[node] = true;
        m_walkOrder.append(WalkStep{node, top.second});
        const QVector<quint32> &children = m_tree[node].children;
        for (int i = children.size() - 1; i >= 0; i--) {
            if (children[i] < quint32(nodeCount) && !visited[int(children[i])])
                stack.append(qMakePair(int(children[i]), node));
        }
    }
}

void Skeleton::addTrack(const QString &animName, const BoneTrack &track)
{
    Animation *animation = m_animations.value(animName);
    if (!animation) {
        animation = m_pose->copy(animName, this);
        m_animations.insert(animName, animation);
    }
    animation->replaceTrack(track);
}

Animation *Skeleton::copyFrom(Skeleton *other, const QString &animName)
{
    if (!other || other == this)
        return nullptr;
    Animation *source = other->m_animations.value(animName);
    if (!source)
        return nullptr;
    Animation *animation = m_pose->copy(animName, this);
    for (const BoneTrack &track : source->tracks())
        animation->replaceTrack(track);
    m_animations.insert(animation->name(), animation);
    return animation;
}

void Skeleton::copyAnimationsFrom(Skeleton *other)
{
    if (!other || other == this)
        return;
    for (const QString &name : other->m_animations.keys()) {
        // Both maps hold the rest pose from construction on, so this skeleton's own is kept.
        if (!m_animations.contains(name))
            copyFrom(other, name);
    }
}
