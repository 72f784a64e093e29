#ifndef TARVANE_GAME_ZONE_LIGHTACTOR_H
#define TARVANE_GAME_ZONE_LIGHTACTOR_H

#include "game/world/Actor.h"
#include "render/LightParams.h"

#include <QtGlobal>

class LightSourceFragment;

// One point light of the zone's light file. It belongs to no zone.
class LightActor : public Actor
{
public:
    static constexpr ActorType Kind = Light;

    // A null source gives a black light of no size at the origin.
    LightActor(LightSourceFragment *source, quint16 lightID);
    ~LightActor() override;

    // Position of the light in its file, from 0.
    quint16 lightID() const { return m_lightID; }
    const LightParams &params() const { return m_params; }

private:
    quint16 m_lightID;
    LightParams m_params;
};

#endif
