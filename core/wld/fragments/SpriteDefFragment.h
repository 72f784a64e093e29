#ifndef TARVANE_CORE_WLD_FRAGMENTS_SPRITEDEFFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_SPRITEDEFFRAGMENT_H

#include "core/wld/WLDFragment.h"
#include "core/wld/fragments/BitmapNameFragment.h"

#include <QVector>

// A texture made of one bitmap, or of several shown in turn.
class SpriteDefFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x04;
    static constexpr quint32 HAS_PARAM = 0x4;
    static constexpr quint32 HAS_DURATION = 0x8;

    SpriteDefFragment();
    ~SpriteDefFragment() override;
    bool unpack(WLDReader *reader) override;

    quint32 flags = 0;
    quint32 param = 0;
    quint32 duration = 0;
    // Only the references of the right kind: may be shorter than stored.
    QVector<BitmapNameFragment *> bitmaps;
};

#endif
