#ifndef TARVANE_CORE_WLD_FRAGMENTS_ACTORFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_ACTORFRAGMENT_H

#include "core/math/Vectors.h"
#include "core/wld/WLDFragment.h"
#include "core/wld/WLDFragmentRef.h"
#include "core/wld/fragments/MeshLightingFragment.h"

// A placed instance of an actor definition.
class ActorFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x15;
    // Degrees per stored rotation unit: a 512th of a turn.
    static constexpr float ROTATION_TO_DEGREES = 0.703125f;

    ActorFragment();
    ~ActorFragment() override;
    bool unpack(WLDReader *reader) override;

    // Usually a reference by name: definitions are looked up by it.
    WLDFragmentRef def;
    quint32 flags = 0;
    WLDFragment *ref = nullptr;
    vec3 location;
    // Euler angles in degrees, x, y, z.
    vec3 rotation;
    float param = 0.0f;
    vec3 scale;
    MeshLightingFragment *lighting = nullptr;
};

#endif
