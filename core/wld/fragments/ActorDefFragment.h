#ifndef TARVANE_CORE_WLD_FRAGMENTS_ACTORDEFFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_ACTORDEFFRAGMENT_H

#include "core/wld/WLDFragment.h"

#include <QVector>

// What an object or character is made of: its models and their actions.
class ActorDefFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x14;

    struct Level
    {
        quint32 value = 0;
        float param = 0.0f;
    };
    typedef QVector<Level> Action;

    ActorDefFragment();
    ~ActorDefFragment() override;
    bool unpack(WLDReader *reader) override;

    quint32 flags = 0;
    WLDFragment *ref1 = nullptr;
    WLDFragment *ref2 = nullptr;
    QVector<Action> actions;
    // Every stored reference, null ones included.
    QVector<WLDFragment *> models;
};

#endif
