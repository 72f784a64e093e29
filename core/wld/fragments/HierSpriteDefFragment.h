/*
 * Holds a skeleton as flat lists, with the flag bits that tell which optional parts its body had.
 * Without their bit, params and boundingRadius stay zero and the skin lists stay empty.
 */
#ifndef TARVANE_CORE_WLD_FRAGMENTS_HIERSPRITEDEFFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_HIERSPRITEDEFFRAGMENT_H

#include "core/wld/SkeletonNode.h"
#include "core/wld/WLDFragment.h"

#include <QVector>

// A skeleton: its nodes in file order, children given as positions in nodes.
class HierSpriteDefFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x10;
    static constexpr quint32 HAS_PARAMS = 0x1;
    static constexpr quint32 HAS_BOUNDING_RADIUS = 0x2;
    static constexpr quint32 HAS_SKINS = 0x200;

    HierSpriteDefFragment();
    ~HierSpriteDefFragment() override;
    bool unpack(WLDReader *reader) override;

    quint32 flags = 0;
    WLDFragment *ref = nullptr;
    quint32 params[3] = {0, 0, 0};
    float boundingRadius = 0.0f;
    QVector<SkeletonNode> nodes;
    // Null references are kept, so positions match the stored order.
    QVector<WLDFragment *> skins;
    QVector<quint32> skinLinks;
};

#endif
