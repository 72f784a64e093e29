/*
 * Links to shared lighting colours through a pointer that unpack fills in; it is null until then,
 * and the destructor does not delete the definition it points to.
 */
#ifndef TARVANE_CORE_WLD_FRAGMENTS_MESHLIGHTINGFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_MESHLIGHTINGFRAGMENT_H

#include "core/wld/WLDFragment.h"
#include "core/wld/fragments/MeshLightingDefFragment.h"

// A use of a mesh lighting definition.
class MeshLightingFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x33;

    MeshLightingFragment();
    ~MeshLightingFragment() override;
    bool unpack(WLDReader *reader) override;

    MeshLightingDefFragment *def = nullptr;
    quint32 flags = 0;
};

#endif
