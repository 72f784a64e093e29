/*
 * Holds one decoded file name and the number stored before it; a field the body ends before keeps
 * its default.
 */
#ifndef TARVANE_CORE_WLD_FRAGMENTS_BITMAPNAMEFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_BITMAPNAMEFRAGMENT_H

#include "core/wld/WLDFragment.h"

#include <QString>

// The file name of one texture bitmap.
class BitmapNameFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x03;

    BitmapNameFragment();
    ~BitmapNameFragment() override;
    bool unpack(WLDReader *reader) override;

    quint32 param = 0;
    QString fileName;
};

#endif
