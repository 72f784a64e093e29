#ifndef TARVANE_CORE_WLD_FRAGMENTS_MATERIALPALETTEFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_MATERIALPALETTEFRAGMENT_H

#include "core/wld/WLDFragment.h"
#include "core/wld/fragments/MaterialDefFragment.h"

#include <QVector>

// The materials a mesh's material groups index into.
class MaterialPaletteFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x31;

    MaterialPaletteFragment();
    ~MaterialPaletteFragment() override;
    bool unpack(WLDReader *reader) override;

    quint32 flags = 0;
    // Only the references of the right kind, so positions count kept entries.
    QVector<MaterialDefFragment *> materials;
};

#endif
