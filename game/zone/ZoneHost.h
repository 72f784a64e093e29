#ifndef TARVANE_GAME_ZONE_ZONEHOST_H
#define TARVANE_GAME_ZONE_ZONEHOST_H

#include "core/math/Vectors.h"
#include "game/core/GameFlags.h"
#include "game/pack/PackHost.h"

#include <QString>
#include <QVariantMap>

class FrameStat;
class MaterialArray;
class MeshBuffer;
class MeshData;
class PlayerUpdateSink;
class RenderProgram;
class ZoneSky;

// What a zone and its parts need from whoever owns them, besides what packs need: the
// switches, the physics values, the user's own values for a zone, the sky and where the
// player's movement goes. The render context may be null; nothing is drawn then.
class ZoneHost : public PackHost
{
public:
    static constexpr int MOVEMENT_TICKS_PER_SEC = 60;
    static constexpr float NET_VELOCITY_RATIO = 9.5f;
    static constexpr float PLAYER_VELOCITY_MOD = 2.0f;

    virtual GameFlags flags() const = 0;
    // The pull on falling characters, in world units.
    virtual const vec3 &gravity() const = 0;
    // A camera this close to the player is in its head.
    virtual float minDistanceToShowCharacter() const = 0;
    // The user's rendering values for the zone of this short name, by key; empty without any.
    virtual QVariantMap userZoneValues(const QString &shortName) const = 0;
    // Null until a sky is loaded.
    virtual ZoneSky *sky() const = 0;
    // Null when the player's movement goes nowhere.
    virtual PlayerUpdateSink *playerUpdates() const = 0;

    // True when every bit of flag is set.
    bool hasFlag(GameFlags flag) const { return (flags() & flag) == flag; }

    // GPU objects are freed through the render context; each accepts null.
    void clearBuffer(MeshBuffer *&buffer) const;
    void clearMaterials(MaterialArray *materials) const;
    void clearStat(FrameStat *&stat) const;
    void clearFence(void *&fence) const;

    // The caller sets the model matrix first.
    void drawBuiltinObject(MeshData *mesh, RenderProgram *program) const;
};

#endif
