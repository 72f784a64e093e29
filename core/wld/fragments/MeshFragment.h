/*
 * Pairs a pointer to a mesh definition with its own flags; def starts null and the destructor
 * never deletes it, so users must check it.
 */
#ifndef TARVANE_CORE_WLD_FRAGMENTS_MESHFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_MESHFRAGMENT_H

#include "core/wld/WLDFragment.h"
#include "core/wld/fragments/MeshDefFragment.h"

// A use of a mesh definition.
class MeshFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x2D;

    MeshFragment();
    ~MeshFragment() override;
    bool unpack(WLDReader *reader) override;

    MeshDefFragment *def = nullptr;
    quint32 flags = 0;
};

#endif
