#ifndef TARVANE_CORE_WLD_SKELETONNODE_H
#define TARVANE_CORE_WLD_SKELETONNODE_H

#include "core/wld/WLDFragmentRef.h"

#include <QVector>
#include <QtGlobal>

class WLDFragment;

// One node of a skeleton. Nodes are values: copying one copies its child list.
struct SkeletonNode
{
    // A reference by name: name.name() is the node's name.
    WLDFragmentRef name;
    quint32 flags = 0;
    // The node's track fragment, or null.
    WLDFragment *track = nullptr;
    // The mesh instance attached to the node, or null.
    WLDFragment *mesh = nullptr;
    // Positions of the child nodes in the same skeleton.
    QVector<quint32> children;
};

#endif
